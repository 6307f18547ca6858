// Carrying a command's outcome back to the calling page.
#include "shell/page_reply.h"

#include "shell/core/json_text.h"
#include "shell/glib_ptr.h"
#include "shell/main_thread.h"
#include "shell/webkit_ptr.h"

namespace shell {
namespace {

// Members go in reverse order: the reply is released while its script context lives.
struct ReplyTarget {
    GRef<JSCContext> context;
    ScriptReplyRef reply;
};

void answer(const ReplyTarget& target, const Outcome& outcome) {
    // A null result goes as the engine's own null: a string would be one more object on
    // this process's script heap per call, which is only collected much later.
    JSCContext* context = target.context.get();
    const auto value = GRef<JSCValue>::adopt(
        !outcome.ok              ? jsc_value_new_string(context, reply_text(outcome).c_str())
        : outcome.text == "null" ? jsc_value_new_null(context)
                                 : jsc_value_new_string(context, outcome.text.c_str()));
    webkit_script_message_reply_return_value(target.reply.get(), value.get());
}

// The WebKit objects may only be released on the GUI thread. From another thread the
// target travels to the GUI thread with the answer; when the loop has already ended it is
// left alone, since the process is ending and no page is left to answer.
class PageReplySink final : public ReplySink {
public:
    PageReplySink(WebKitScriptMessageReply* reply, JSCContext* context)
        : m_target{GRef<JSCContext>::ref(context), hold_reply(reply)} {}

    void send(Outcome outcome) override {
        if (on_main_thread()) {
            answer(m_target, outcome);
            return;
        }
        auto* owner = new ReplyTarget(std::move(m_target));
        (void)post_to_main([owner, outcome = std::move(outcome)] {
            answer(*owner, outcome);
            delete owner;
        });
    }

private:
    ReplyTarget m_target;
};

} // namespace

std::string reply_text(const Outcome& outcome) {
    if (outcome.ok) return outcome.text;
    // An error text may hold any bytes: as a JSON string it reaches the page whole, with
    // invalid UTF-8 replaced.
    return kRejectionMark + compact_json(nlohmann::json(outcome.text));
}

Reply make_page_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
    return Reply::to(std::make_unique<PageReplySink>(reply, context));
}

} // namespace shell
