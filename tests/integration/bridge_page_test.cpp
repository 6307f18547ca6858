// The page bridge in one real web view: calls whose strings hold lone surrogates are
// answered, with U+FFFD in their place; calls without arguments are answered as calls with
// an empty object, whatever their names; a command that throws is answered as failed, and
// the bridge goes on; and a page the user goes back to still hears its events and gets its
// calls answered.
#include "shell/application_builder.h"
#include "shell/core/access.h"
#include "web_view_fixture.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using nlohmann::json;
using webview_test::app;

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
        return label == "brelun" && o.kind == shell::PageOrigin::Kind::remote &&
               o.url.starts_with(g_server->origin());
    }
    bool opener_allows(std::string_view, NamedProgram) const override { return false; }
};

// "echo" answers its argument object; "throws" throws, as a body that did not plan for a
// failure does; every other name is not the dispatcher's.
bool echo_dispatcher(shell::Invocation& invocation) {
    if (invocation.name == "throws") throw std::runtime_error("a command that throws");
    if (invocation.name != "echo") return false;
    invocation.reply.resolve(invocation.args);
    return true;
}

// The first visit runs the surrogate cases, listens, then leaves for another page that
// comes straight back. Every showing of the page reports whether it came from the page cache.
// The surrogate cases and the thrown command are run by the test; a visit that came back
// (from the page cache or loaded anew) reports itself once it listens again.
const char* kFirstPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><script>
function report(v) { return fetch('/report', {method: 'POST', body: JSON.stringify(v)}); }
function settle(p) { return p.then(function (v) { return {ok: true, value: v}; },
                                   function (e) { return {ok: false, error: String(e)}; }); }
var N = window.__NATIVE__;
var visit = Number(sessionStorage.getItem('visits') || 0) + 1;
sessionStorage.setItem('visits', String(visit));
window.heard = [];
var listening = N.events.listen('ping', function (e) { window.heard.push(e.payload); });
window.echoNow = function () {
  settle(N.commands.invoke('echo', {s: 'back'})).then(function (r) {
    report({role: 'after', heard: window.heard, echo: r});
  });
};
window.addEventListener('pageshow', function (e) {
  if (visit > 1 || e.persisted) listening.then(function () {
    report({role: 'returned', persisted: e.persisted, visit: visit});
  });
});
async function surrogates() {
  var cases = [
    ['high', {s: 'a\ud83d'}], ['low', {s: '\ude00b'}], ['pair', {s: '\ud83d\ude00'}],
    ['high-high-low', {s: '\ud83d\ud83d\ude00'}], ['escaped-backslash', {s: '\\ud83d'}],
    ['key', {'k\udc00': 1}], ['nested', {list: ['x\udbff', {t: '\ud800'}]}]
  ];
  var results = await Promise.all(cases.map(function (c) {
    return settle(N.commands.invoke('echo', c[1]));
  }));
  var out = {};
  cases.forEach(function (c, i) { out[c[0]] = results[i]; });
  out.name = await settle(N.commands.invoke('echo\ud800', {}));
  return out;
}
async function throwsThenEcho() {
  return [await settle(N.commands.invoke('throws', {})),
          await settle(N.commands.invoke('echo', {s: 'still'}))];
}
// Calls without arguments, more names than the page keeps texts for, each name twice; a
// name that is an object, converted at every call.
async function bareCalls() {
  var names = [];
  for (var i = 0; i < 100; i++) names.push('missing' + i);
  var answers = await Promise.all(names.concat(names).map(function (n) {
    return settle(N.commands.invoke(n));
  }));
  var conversions = 0;
  var named = {toString: function () { conversions++; return conversions === 1 ? 'echo' : 'other'; }};
  return {
    echo: await settle(N.commands.invoke('echo')),
    notFound: answers.filter(function (r, i) {
      return !r.ok && r.error === 'Command ' + names[i % names.length] + ' not found';
    }).length,
    named: [await settle(N.commands.invoke(named)), await settle(N.commands.invoke(named))],
    surrogate: await settle(N.commands.invoke('echo\ud800'))
  };
}
// Leaves for a page that comes straight back, once this one listens.
async function leave() {
  await listening;
  setTimeout(function () { location.href = '/away.html'; }, 0);
  return visit;
}
</script></body></html>)";

const char* kAwayPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><script>
window.addEventListener('load', function () { setTimeout(function () { history.back(); }, 0); });
</script></body></html>)";

json echoed(json value) {
    return json({{"ok", true}, {"value", std::move(value)}});
}

class BridgePage : public webview_test::WebViewTest {
protected:
    void SetUp() override { ASSERT_TRUE(open_window("brelun", g_server->origin() + "page.html")); }

    // The first report of `role` since the test began, once it has come.
    std::optional<json> wait_for_report(const std::string& role) {
        const auto& reports = g_server->reports();
        auto find = [&] {
            return std::find_if(reports.begin() + static_cast<std::ptrdiff_t>(m_reports_before),
                                reports.end(),
                                [&](const json& r) { return r.value("role", "") == role; });
        };
        if (!wait_until([&] { return find() != reports.end(); }, "the page's " + role + " report"))
            return {};
        return *find();
    }

private:
    size_t m_reports_before = g_server->reports().size();
};

TEST_F(BridgePage, LoneSurrogatesInACallArriveAsReplacementCharacters) {
    const json r = run_script("brelun", "return await surrogates();").value_or(json());
    EXPECT_EQ(r["high"], echoed({{"s", "a\uFFFD"}})) << "a lone high surrogate arrives as U+FFFD";
    EXPECT_EQ(r["low"], echoed({{"s", "\uFFFDb"}})) << "a lone low surrogate arrives as U+FFFD";
    EXPECT_EQ(r["pair"], echoed({{"s", "\U0001F600"}})) << "a pair stays one character";
    EXPECT_EQ(r["high-high-low"], echoed({{"s", "\uFFFD\U0001F600"}}))
        << "a high surrogate before a pair is the only one replaced";
    EXPECT_EQ(r["escaped-backslash"], echoed({{"s", "\\ud83d"}}))
        << "a backslash before u is text, not an escape";
    EXPECT_EQ(r["key"], echoed({{"k\uFFFD", 1}})) << "in a key too";
    EXPECT_EQ(r["nested"], echoed({{"list", json::array({"x\uFFFD", {{"t", "\uFFFD"}}})}}))
        << "at any depth";
    EXPECT_EQ(r["name"], json({{"ok", false}, {"error", "Command echo\uFFFD not found"}}))
        << "in the command's name";
}

TEST_F(BridgePage, CallsWithoutArgumentsAreAnsweredAsCallsWithAnEmptyObject) {
    const json r = run_script("brelun", "return await bareCalls();").value_or(json());
    EXPECT_EQ(r["echo"], echoed(json::object())) << "the arguments arrive as an empty object";
    EXPECT_EQ(r["notFound"], 200) << "every name answered as itself, past the texts kept";
    EXPECT_EQ(r["named"],
              json::array({echoed(json::object()),
                           json({{"ok", false}, {"error", "Command other not found"}})}))
        << "a name is converted at every call";
    EXPECT_EQ(r["surrogate"], json({{"ok", false}, {"error", "Command echo\uFFFD not found"}}))
        << "a lone surrogate in the name";
}

TEST_F(BridgePage, ACommandThatThrowsIsAnsweredAsFailedAndTheBridgeGoesOn) {
    const json r = run_script("brelun", "return await throwsThenEcho();").value_or(json());
    EXPECT_EQ(r[0], json({{"ok", false}, {"error", shell::kUnansweredReplyText}}))
        << "a command that throws is answered as failed";
    EXPECT_EQ(r[1], echoed({{"s", "still"}})) << "the next call is answered";
}

TEST_F(BridgePage, APageGoneBackToHearsItsEventsAndGetsItsCallsAnswered) {
    ASSERT_EQ(run_script("brelun", "return await leave();"), json(1));
    const std::optional<json> returned = wait_for_report("returned");
    ASSERT_TRUE(returned);
    std::fprintf(stderr, "back on the first page (from the page cache: %s)\n",
                 (*returned)["persisted"].dump().c_str());
    ASSERT_TRUE(app().emit("ping", "after return"));
    // Evaluated after the event's delivery in the same view: the page has had it by then.
    ASSERT_TRUE(app().eval("brelun", "echoNow()"));
    const json after = wait_for_report("after").value_or(json());
    EXPECT_EQ(after["heard"], json::array({"after return"}))
        << "the page gone back to hears its events";
    EXPECT_EQ(after["echo"], echoed({{"s", "back"}})) << "... and its calls are answered";
}

} // namespace

int main(int argc, char** argv) {
    webview_test::PageServer server(kFirstPage, {{"/away.html", kAwayPage}});
    g_server = &server;
    shell::AppContext context;
    context.access = std::make_shared<TestAccess>();
    shell::Builder builder;
    builder.invoke_handler(echo_dispatcher);
    return webview_test::run_all_tests(argc, argv, std::move(builder), std::move(context));
}
