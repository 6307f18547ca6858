// The application record's switches with real web views: each is turned on in a record of
// the test's own, in a process of its own, and its effect is checked against the same
// record with the switch off (the record the program ships has every one of them off).
//   keep_policy_as_written  the policy header of a page of the local origin
//   freeze_prototype        what a page's own script sees of Object.prototype
//   toolkit_app_id          the GTK application id of the program's windows
//   frontend_dist           the address that one of the application's own pages gets
#include "shell/app_handle_state.h"
#include "shell/application_builder.h"
#include "shell/window_registry.h"
#include "web_view_fixture.h"

#include <array>
#include <brotli/encode.h>
#include <cstdint>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using webview_test::app;

const webview_test::PageServer* g_server = nullptr;

constexpr const char* kPolicy = "default-src * 'unsafe-inline' 'unsafe-eval'; style-src *";
constexpr const char* kIdentifier = "net.example.probe";
constexpr const char* kLabel = "probe";

// A page of the local origin with a style element awaiting its nonce, and one hash.
const std::string kProbePage = "<!DOCTYPE html><html><head><style nonce=\"{{style-nonce}}\">"
                               "body{margin:0}</style></head><body></body></html>";
const std::array<shell::CspHash, 1> kHashes = {shell::CspHash{
    shell::HashKind::script, "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"}};

std::vector<std::uint8_t> compressed(const std::string& text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                               text.size(), reinterpret_cast<const std::uint8_t*>(text.data()),
                               &size, out.data()))
        std::abort();
    out.resize(size);
    return out;
}
const std::vector<std::uint8_t> kProbeStream = compressed(kProbePage);
const std::array<shell::EmbeddedPage, 1> kPages = {
    shell::EmbeddedPage{"/probe.html", kProbeStream}};

// A page of the loopback server whose own first script looks at the prototype.
const char* kServerPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
window.frozenAtStart = Object.isFrozen(Object.prototype);
try { Object.prototype.added = 1; } catch (e) {}
window.addedSeen = ({}).added === 1;
</script></head><body></body></html>)";

struct Switch {
    const char* name; // the test names' stem
    void (*turn_on)(shell::AppRecord&);
};
const Switch kSwitches[] = {
    {"KeepPolicyAsWritten", [](shell::AppRecord& r) { r.security.keep_policy_as_written = true; }},
    {"FreezePrototype", [](shell::AppRecord& r) { r.security.freeze_prototype = true; }},
    {"ToolkitAppId", [](shell::AppRecord& r) { r.toolkit_app_id = true; }},
    {"FrontendAtAUrl", [](shell::AppRecord& r) { r.frontend_dist = g_server->origin(); }},
};

// The record as the program's is, every switch off, with the front end a folder.
shell::AppContext context_for(std::string_view filter) {
    shell::AppContext context;
    context.record.identifier = kIdentifier;
    context.record.security.content_security_policy = kPolicy;
    context.record.frontend_dist = "../dist";
    context.pages =
        std::make_unique<shell::EmbeddedPages>(shell::EmbeddedPages{kPages, kHashes, {}});
    for (const Switch& s : kSwitches)
        if (filter == "RecordSwitches." + std::string(s.name) + "On") s.turn_on(context.record);
    return context;
}

// Run without a filter, every case shares one record: those whose record it is not are
// skipped (ctest runs each case in a process of its own).
constexpr const char* kAlone = "needs a process of its own: --gtest_filter=<this test>";

class RecordSwitches : public webview_test::WebViewTest {
protected:
    const shell::AppRecord& record() { return app().state().context.record; }

    bool open(const std::string& url) { return open_window(kLabel, url); }

    json served_probe() {
        if (!open("/probe.html")) return json();
        return run_script(kLabel, "const r = await fetch('/probe.html');"
                                  "return {policy: r.headers.get('Content-Security-Policy'),"
                                  "        text: await r.text()};")
            .value_or(json());
    }

    json prototype_seen() {
        if (!open(g_server->origin() + "page.html")) return json();
        return run_script(kLabel, "return [window.frozenAtStart, window.addedSeen];")
            .value_or(json());
    }

    GtkApplication* window_application() {
        if (!open(g_server->origin() + "page.html")) return nullptr;
        return gtk_window_get_application(shell::find_window(app().state(), kLabel)->window);
    }

    // A text property of the window's X window, as the window manager reads it.
    std::string window_property(const char* name) {
        GdkWindow* window =
            gtk_widget_get_window(GTK_WIDGET(shell::find_window(app().state(), kLabel)->window));
        GdkAtom type;
        gint format = 0, length = 0;
        guchar* data = nullptr;
        if (!gdk_property_get(window, gdk_atom_intern_static_string(name),
                              gdk_atom_intern_static_string("UTF8_STRING"), 0, 1024, FALSE, &type,
                              &format, &length, &data))
            return "";
        std::string text(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        g_free(data);
        return text;
    }

    json own_page_address() {
        if (!open("/probe.html")) return json();
        return run_script(kLabel, "return location.href;").value_or(json());
    }
};

TEST_F(RecordSwitches, KeepPolicyAsWrittenOff) {
    if (record().security.keep_policy_as_written) GTEST_SKIP() << kAlone;
    const json r = served_probe();
    const std::string policy = r["policy"].is_string() ? r["policy"].get<std::string>() : "";
    EXPECT_NE(policy.find(std::string("script-src * 'unsafe-inline' 'unsafe-eval' ") +
                          std::string(kHashes[0].text)),
              std::string::npos)
        << "the page's hashes go into script-src: " << policy;
    EXPECT_NE(policy.find("style-src * 'nonce-"), std::string::npos)
        << "a nonce goes into style-src: " << policy;
    EXPECT_EQ(r["text"].get<std::string>().find("{{style-nonce}}"), std::string::npos)
        << "the page's style elements get the nonce";
}

TEST_F(RecordSwitches, KeepPolicyAsWrittenOn) {
    if (!(record().security.keep_policy_as_written)) GTEST_SKIP() << kAlone;
    const json r = served_probe();
    EXPECT_EQ(r["policy"], kPolicy) << "the policy goes out as written";
    EXPECT_EQ(r["text"], kProbePage) << "the page goes out as stored";
}

TEST_F(RecordSwitches, FreezePrototypeOff) {
    if (record().security.freeze_prototype) GTEST_SKIP() << kAlone;
    EXPECT_EQ(prototype_seen(), json::array({false, true}));
}

TEST_F(RecordSwitches, FreezePrototypeOn) {
    if (!(record().security.freeze_prototype)) GTEST_SKIP() << kAlone;
    EXPECT_EQ(prototype_seen(), json::array({true, false}))
        << "frozen before the page's first script, which cannot add to it";
}

TEST_F(RecordSwitches, ToolkitAppIdOff) {
    if (record().toolkit_app_id) GTEST_SKIP() << kAlone;
    EXPECT_EQ(window_application(), nullptr);
    EXPECT_EQ(g_application_get_default(), nullptr);
    EXPECT_EQ(window_property("_GTK_APPLICATION_ID"), "");
}

TEST_F(RecordSwitches, ToolkitAppIdOn) {
    if (!(record().toolkit_app_id)) GTEST_SKIP() << kAlone;
    GtkApplication* application = window_application();
    ASSERT_NE(application, nullptr) << "the window belongs to the toolkit's application";
    EXPECT_STREQ(g_application_get_application_id(G_APPLICATION(application)), kIdentifier);
    EXPECT_EQ(G_APPLICATION(application), g_application_get_default());
    EXPECT_EQ(window_property("_GTK_APPLICATION_ID"), kIdentifier) << "as the desktop sees it";
}

TEST_F(RecordSwitches, FrontendAtAUrlOff) {
    if (record().frontend_dist != "../dist") GTEST_SKIP() << kAlone;
    EXPECT_EQ(own_page_address(), "app://localhost/probe.html");
}

TEST_F(RecordSwitches, FrontendAtAUrlOn) {
    if (!(record().frontend_dist != "../dist")) GTEST_SKIP() << kAlone;
    EXPECT_EQ(own_page_address(), g_server->origin() + "probe.html");
}

} // namespace

int main(int argc, char** argv) {
    webview_test::PageServer server(kServerPage);
    g_server = &server;
    return webview_test::run_all_tests(argc, argv, [](std::string_view filter) {
        return webview_test::AppParts{shell::Builder(), context_for(filter)};
    });
}
