// The page bridge across windows, with real web views: a page in a window of a fourth
// label is refused every command, and "brelun-say" sent by a page of the desk window
// reaches an untargeted listener in another window.
#include "app/commands/dispatcher.h"
#include "shell/application_builder.h"
#include "shell/core/access.h"
#include "web_view_fixture.h"

#include <nlohmann/json.hpp>
#include <string>

namespace {

using nlohmann::json;

const webview_test::PageServer* g_server = nullptr;

class TestAccess final : public shell::AccessAuthority {
public:
    bool grants(std::string_view key, std::string_view label,
                const shell::PageOrigin& o) const override {
        return (key == "plugin:event|listen" || key == "plugin:event|unlisten") &&
               accepts_program_command(label, o);
    }
    bool accepts_program_command(std::string_view label,
                                 const shell::PageOrigin& o) const override {
        return (label == "brelun" || label == "zundrel_widget" || label == "popover_content") &&
               o.kind == shell::PageOrigin::Kind::remote && o.url.starts_with(g_server->origin());
    }
    bool opener_allows(std::string_view, NamedProgram) const override { return false; }
};

const char* kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><script>
function settle(p) { return p.then(function (v) { return {ok: true, value: v}; },
                                   function (e) { return {ok: false, error: String(e)}; }); }
var N = window.__NATIVE__;
// The payload of the first "brelun-say" this page hears; window.listening once it listens.
window.heard = new Promise(function (resolve) {
  window.listening = N.events.listen('brelun-say', function (e) { resolve(e.payload); });
});
function intrude() {
  return Promise.all([settle(N.commands.invoke('close_popover')), settle(N.commands.invoke('load_theme')),
                      settle(N.events.listen('brelun-say', function () {}))]);
}
function speak() { return settle(N.commands.invoke('chat_push', {kind: 'prefill', text: 'bonjour'})); }
</script></body></html>)";

class BridgeWindows : public webview_test::WebViewTest {
protected:
    bool open(const char* label) { return open_window(label, g_server->origin() + "page.html"); }
};

TEST_F(BridgeWindows, AFourthLabelIsRefusedEveryCommand) {
    ASSERT_TRUE(open("intruder"));
    const json r = run_script("intruder", "return await intrude();").value_or(json());
    EXPECT_EQ(r[0], json({{"ok", false}, {"error", "Command close_popover not allowed by ACL"}}))
        << "a fourth label is refused a program command";
    EXPECT_EQ(r[1]["error"], "Command load_theme not allowed by ACL") << "... whatever its name";
    EXPECT_EQ(r[2]["error"], "Command plugin:event|listen not allowed by ACL")
        << "... and every plug-in command";
}

TEST_F(BridgeWindows, ChatPushReachesTheUntargetedListenerOfTheWidgetWindow) {
    ASSERT_TRUE(open("zundrel_widget"));
    ASSERT_TRUE(open("brelun"));
    ASSERT_TRUE(run_script("zundrel_widget", "await window.listening; return true;"));
    EXPECT_EQ(run_script("brelun", "return await speak();"),
              json({{"ok", true}, {"value", nullptr}}))
        << "chat_push answers null";
    EXPECT_EQ(
        run_script("zundrel_widget", "return await window.heard;"),
        json({{"extra", ""}, {"kind", "prefill"}, {"text", "bonjour"}, {"win", "zundrel_widget"}}))
        << "the chat goes to the widget window and reaches its untargeted listener";
}

} // namespace

int main(int argc, char** argv) {
    webview_test::PageServer server(kPage);
    g_server = &server;
    shell::AppContext context;
    context.access = std::make_shared<TestAccess>();
    shell::Builder builder;
    builder.invoke_handler(varnoth::dispatch_command);
    return webview_test::run_all_tests(argc, argv, std::move(builder), std::move(context));
}
