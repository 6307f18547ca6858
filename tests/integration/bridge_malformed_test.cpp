// Malformed calls through a real web view: every call that carries the run's key gets its
// answer, whatever its arguments hold (cycles, 10 MB strings, deep nesting, lone
// surrogates, numbers beyond the double range, bytes where a map is expected) and whether
// it comes through the page-side wrapper or as a hand-made text on the raw channel, and
// the bridge goes on answering afterwards. A call without the key is never answered.
#include "app/commands/dispatcher.h"
#include "shell/app_handle_state.h"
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
    bool grants(std::string_view, std::string_view, const shell::PageOrigin&) const override {
        return false;
    }
    bool accepts_program_command(std::string_view label,
                                 const shell::PageOrigin& o) const override {
        return label == "brelun" && o.kind == shell::PageOrigin::Kind::remote &&
               o.url.starts_with(g_server->origin());
    }
    bool opener_allows(std::string_view, NamedProgram) const override { return false; }
};

// "echo" answers its arguments; every other name goes to the program's own commands.
bool echo_then_program(shell::Invocation& invocation) {
    if (invocation.name == "echo") {
        invocation.reply.resolve(invocation.args);
        return true;
    }
    return varnoth::dispatch_command(invocation);
}

// settle() turns a call into {ok, value | error}; a call still unanswered after 10 s
// reports {hung: true}, so that one hanging case names itself instead of failing the run.
// raw() posts a hand-made text on the channel and reads the answer as the wrapper does
// (null, a value's JSON text, or '!' and the error text as a JSON string).
const char* kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><script>
function settle(p) {
  var limit = new Promise(function (resolve) { setTimeout(function () { resolve({hung: true}); }, 10000); });
  return Promise.race([limit, Promise.resolve(p).then(function (v) { return {ok: true, value: v}; },
                                      function (e) { return {ok: false, error: String(e)}; })]);
}
function raw(message) {
  return window.webkit.messageHandlers.__native_ipc.postMessage(message).then(function (text) {
    if (text === null) return null;
    if (text[0] === '!') throw new Error(JSON.parse(text.slice(1)));
    return JSON.parse(text);
  });
}
function nested(levels, inner) {
  var v = inner;
  for (var i = 0; i < levels; i++) v = (i % 2) ? [v] : {a: v};
  return v;
}
function invoke(name, args) { return window.__NATIVE__.commands.invoke(name, args); }
</script></body></html>)";

class BridgeMalformed : public webview_test::WebViewTest {
protected:
    void SetUp() override { ASSERT_TRUE(open_window("brelun", g_server->origin() + "page.html")); }

    // The body with KEY bound to the run's key, as only the page's own bridge knows it.
    std::optional<json> run_keyed(std::string_view body) {
        const std::string key = webview_test::app().state().bridge_key;
        return run_script("brelun", "var KEY = " + json(key).dump() + ";\n" + std::string(body),
                          std::chrono::seconds(60));
    }

    // The bridge still answers a plain call.
    void expect_bridge_answers() {
        EXPECT_EQ(run_script("brelun", "return await settle(invoke('echo', {s: 'after'}));"),
                  json({{"ok", true}, {"value", {{"s", "after"}}}}))
            << "the bridge answers after the malformed calls";
    }
};

TEST_F(BridgeMalformed, WrapperCallsWithUnsendableOrHugeArgumentsAreAnswered) {
    const auto r = run_keyed(R"(
      var cyclic = {name: 'loop'}; cyclic.self = cyclic;
      var big = 'x'.repeat(10 * 1024 * 1024 - 3) + '\u00e9\ud83d\ude00';
      var out = {};
      out.cyclic = await settle(invoke('echo', cyclic));
      var echoed = await settle(invoke('echo', {s: big}));
      out.big = echoed.ok ? {ok: true, same: echoed.value.s === big} : echoed;
      out.surrogate = await settle(invoke('echo', {s: 'a\ud83d', list: ['\ude00b']}));
      out.infinite = await settle(invoke('echo', {n: 1e400, m: -Infinity}));
      out.typed = await settle(invoke('chat_push', new Uint8Array([1, 2, 3])));
      out.buffer = await settle(invoke('chat_push', new ArrayBuffer(8)));
      out.view = await settle(invoke('chat_push', new DataView(new ArrayBuffer(4))));
      out.list = await settle(invoke('chat_push', [1, 2]));
      return out;)");
    ASSERT_TRUE(r);
    const json& out = *r;
    EXPECT_EQ(out["cyclic"]["ok"], false) << out["cyclic"];
    EXPECT_TRUE(out["cyclic"]["error"].get<std::string>().starts_with("TypeError"))
        << "a cycle rejects with the serialiser's TypeError: " << out["cyclic"];
    EXPECT_EQ(out["big"], json({{"ok", true}, {"same", true}}))
        << "a 10 MB string comes back whole";
    EXPECT_EQ(out["surrogate"],
              json({{"ok", true}, {"value", {{"s", "a\uFFFD"}, {"list", {"\uFFFDb"}}}}}));
    EXPECT_EQ(out["infinite"], json({{"ok", true}, {"value", {{"n", nullptr}, {"m", nullptr}}}}))
        << "the page's serialiser writes numbers beyond the double range as null";
    const std::string bytes_text = "invalid args `kind` for command `chat_push`: command chat_push "
                                   "expected a value for key kind but the IPC call used a bytes "
                                   "payload";
    for (const char* name : {"typed", "buffer", "view"})
        EXPECT_EQ(out[name], json({{"ok", false}, {"error", bytes_text}})) << name;
    EXPECT_EQ(out["list"]["ok"], false) << out["list"];
    expect_bridge_answers();
}

TEST_F(BridgeMalformed, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    const auto r = run_keyed(R"(
      var out = {};
      out.shallow = await settle(invoke('echo', {v: nested(200, 1)}));
      out.wrapper = await settle(invoke('echo', nested(1000, 1)));
      out.wrapperDeepest = await settle(invoke('echo', nested(100000, 1)));
      var open = '[', close = ']';
      out.rawArrays = await settle(raw('{"k":"' + KEY + '","c":"echo","a":' + open.repeat(100000) +
                                       close.repeat(100000) + '}'));
      out.rawUnclosed = await settle(raw('{"k":"' + KEY + '","c":"echo","a":' + '{"a":'.repeat(100000)));
      out.rawInString = await settle(raw('{"k":"' + KEY + '","c":"echo","a":{"s":"' + open.repeat(100000) + '"}}'));
      if (out.shallow.ok) out.shallow = {ok: true, same: JSON.stringify(out.shallow.value.v) === JSON.stringify(nested(200, 1))};
      if (out.rawInString.ok) out.rawInString = {ok: true, length: out.rawInString.value.s.length};
      return out;)");
    ASSERT_TRUE(r);
    const json& out = *r;
    EXPECT_EQ(out["shallow"], json({{"ok", true}, {"same", true}})) << "200 levels are echoed";
    const std::string too_deep = "the call's arguments are nested too deeply";
    EXPECT_EQ(out["wrapper"], json({{"ok", false}, {"error", too_deep}}));
    EXPECT_EQ(out["wrapperDeepest"]["ok"], false)
        << "the page's serialiser gives up first: " << out["wrapperDeepest"];
    for (const char* name : {"rawArrays", "rawUnclosed"})
        EXPECT_EQ(out[name], json({{"ok", false}, {"error", "Error: " + too_deep}})) << name;
    EXPECT_EQ(out["rawInString"], json({{"ok", true}, {"length", 100000}}))
        << "brackets inside a string are text, not nesting";
    expect_bridge_answers();
}

TEST_F(BridgeMalformed, HandMadeTextsOnTheRawChannelAreAnswered) {
    const auto r = run_keyed(R"(
      function call(rest) { return settle(raw('{"k":"' + KEY + '"' + rest)); }
      var out = {};
      out.overflow = await call(',"c":"echo","a":{"n":1e400}}');
      out.negativeOverflow = await call(',"c":"echo","a":{"n":-1e400}}');
      out.longInteger = await call(',"c":"echo","a":{"n":1' + '0'.repeat(400) + '}}');
      out.underflow = await call(',"c":"echo","a":{"n":1e-400}}');
      out.loneEscape = await call(',"c":"echo","a":{"s":"\\ud800"}}');
      out.nameNotText = await call(',"c":5,"a":{}}');
      out.bytesFlagNotBoolean = await call(',"c":"echo","b":"yes","a":{}}');
      out.argsNotMap = await call(',"c":"chat_push","a":"text"}');
      out.bytesMap = await call(',"c":"chat_push","b":true,"a":{"kind":"prefill"}}');
      out.truncated = await call(',"c":"echo","a":{"s":"');
      out.nul = await call(',"c":"echo","a":{"s":"a\u0000b"}}');
      out.object = await settle(raw({k: KEY, c: 'echo', a: {}}));
      return out;)");
    ASSERT_TRUE(r);
    const json& out = *r;
    const std::string unreadable =
        "Error: the call could not be read as a command and its arguments";
    for (const char* name : {"overflow", "negativeOverflow", "longInteger", "nameNotText",
                             "bytesFlagNotBoolean", "truncated", "nul", "object"})
        EXPECT_EQ(out[name], json({{"ok", false}, {"error", unreadable}})) << name;
    EXPECT_EQ(out["underflow"], json({{"ok", true}, {"value", {{"n", 0.0}}}}));
    EXPECT_EQ(out["loneEscape"], json({{"ok", true}, {"value", {{"s", "\uFFFD"}}}}));
    EXPECT_EQ(out["argsNotMap"],
              json({{"ok", false},
                    {"error", "Error: invalid args `kind` for command `chat_push`: invalid type: "
                              "string \"text\", expected a map"}}));
    EXPECT_EQ(out["bytesMap"]["ok"], false) << out["bytesMap"];
    expect_bridge_answers();
}

TEST_F(BridgeMalformed, CallsWithoutTheKeyAreNeverAnsweredAndAFloodOfThemLogsAFewLines) {
    testing::internal::CaptureStderr();
    const auto r = run_keyed(R"(
      var settled = 0;
      for (var i = 0; i < 2000; i++)
        window.webkit.messageHandlers.__native_ipc.postMessage(
          i % 2 ? '{"c":"echo","a":{}}' : '{"k":"' + KEY.slice(1) + '","c":"echo","a":{}}')
          .then(function () { settled++; }, function () { settled++; });
      var after = await settle(invoke('echo', {s: 'after'}));
      await new Promise(function (resolve) { setTimeout(resolve, 200); });
      return {after: after, settled: settled};)");
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["after"], json({{"ok", true}, {"value", {{"s", "after"}}}}))
        << "a keyed call after the flood is answered";
    EXPECT_EQ((*r)["settled"], 0) << "no call without the run's key is answered";
    size_t lines = 0;
    for (size_t at = log.find("did not carry this run's key"); at != std::string::npos;
         at = log.find("did not carry this run's key", at + 1))
        ++lines;
    EXPECT_GE(lines, 1u) << "the first dropped call is logged";
    EXPECT_LE(lines, 4u) << "2,000 dropped calls log at their 1st, 10th, 100th and 1,000th:\n"
                         << log;
}

} // namespace

int main(int argc, char** argv) {
    webview_test::PageServer server(kPage);
    g_server = &server;
    shell::AppContext context;
    context.access = std::make_shared<TestAccess>();
    shell::Builder builder;
    builder.invoke_handler(echo_then_program);
    return webview_test::run_all_tests(argc, argv, std::move(builder), std::move(context));
}
