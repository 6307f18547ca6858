// Carrying a command's outcome back to the calling page.
#include "shell/page_reply.h"

#include "shell/glib_ptr.h"
#include "shell/main_thread.h"

namespace shell {
namespace {

struct ReplyTarget {
    WebKitScriptMessageReply* reply;
    GRef<JSCContext> context;
    ReplyTarget(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), context(GRef<JSCContext>::ref(c)) {}
    ~ReplyTarget() { webkit_script_message_reply_unref(reply); }
    ReplyTarget(const ReplyTarget&) = delete;
    ReplyTarget& operator=(const ReplyTarget&) = delete;
};

void answer(const std::shared_ptr<ReplyTarget>& target, const Outcome& outcome) {
    std::string text = reply_envelope(outcome);
    JSCValue* value = jsc_value_new_string(target->context.get(), text.c_str());
    webkit_script_message_reply_return_value(target->reply, value);
    g_object_unref(value);
}

} // namespace

std::string reply_envelope(const Outcome& outcome) {
    if (outcome.ok) return "{\"ok\":true,\"v\":" + outcome.text + "}";
    return "{\"ok\":false,\"e\":" +
           nlohmann::json(outcome.text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}";
}

Reply make_page_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
    auto target = std::make_shared<ReplyTarget>(reply, context);
    // The WebKit objects may only be released on the GUI thread. From another thread the
    // target travels to the GUI thread as a raw owner; when the loop has already ended it
    // is left alone, since the process is ending and no page is left to answer.
    return Reply::to([target = std::move(target)](Outcome outcome) mutable {
        if (on_main_thread()) {
            answer(target, outcome);
            target.reset();
            return;
        }
        auto* owner = new std::shared_ptr<ReplyTarget>(std::move(target));
        (void)post_to_main([owner, outcome = std::move(outcome)] {
            answer(*owner, outcome);
            delete owner;
        });
    });
}

} // namespace shell
