// Semantic versions, the policy completion, event delivery rules, exactly-once replies and
// lone surrogates and the nesting depth of a call's text.
#include "shell/core/csp.h"
#include "shell/core/event_registry.h"
#include "shell/core/json_nesting.h"
#include "shell/core/lone_surrogates.h"
#include "shell/core/semver.h"
#include "shell/reply.h"

#include <array>
#include <gtest/gtest.h>

namespace {

TEST(LoneSurrogates, BecomeTheReplacementCharacterInsideStringsOnly) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    const std::array<Case, 11> cases = {{
        {"lone high", R"({"s":"a\ud83d"})", R"({"s":"a\uFFFD"})"},
        {"lone low", R"({"s":"\ude00b"})", R"({"s":"\uFFFDb"})"},
        {"pair kept", R"({"s":"\ud83d\ude00"})", R"({"s":"\ud83d\ude00"})"},
        {"upper-case pair kept", R"(["\uD83D\uDE00"])", R"(["\uD83D\uDE00"])"},
        {"high before pair", R"(["\ud83d\ud83d\ude00"])", R"(["\uFFFD\ud83d\ude00"])"},
        {"high at the end", R"(["\udbff"])", R"(["\uFFFD"])"},
        {"high before another escape", R"(["\ud800\n"])", R"(["\uFFFD\n"])"},
        {"escaped backslash", R"(["\\ud83d"])", R"(["\\ud83d"])"},
        {"escaped quote", R"(["\"\udc00"])", R"(["\"\uFFFD"])"},
        {"other escapes", R"(["\u00e9\t"])", R"(["\u00e9\t"])"},
        {"cut text", R"(["\ud8)", R"(["\ud8)"},
    }};
    for (const auto& c : cases)
        EXPECT_EQ(shell::replace_lone_surrogate_escapes(c.text), c.expected) << c.name;
    const std::string fixed = shell::replace_lone_surrogate_escapes(R"({"k\udc00":["x\ud800"]})");
    const auto value = nlohmann::json::parse(fixed, nullptr, false);
    ASSERT_FALSE(value.is_discarded()) << fixed;
    EXPECT_EQ(value, nlohmann::json({{"k\uFFFD", {"x\uFFFD"}}}));
}

TEST(JsonNesting, CountsArraysAndObjectsOutsideStringsOnly) {
    struct Case {
        const char* name;
        std::string text;
        bool deeper_than_two;
    };
    const std::array<Case, 9> cases = {{
        {"flat", R"({"a":1,"b":[1,2]})", false},
        {"two levels", R"({"a":{"b":1}, "c":[2]})", false},
        {"three levels", R"({"a":{"b":[]}})", true},
        {"siblings do not add up", R"([[],[],[],[]])", false},
        {"brackets in a string", R"([{"s":"[[[{{{"}])", false},
        {"escaped quote keeps the string open", R"([{"s":"\"[[["}])", false},
        {"escaped backslash ends before the quote", R"([{"s":"\\"}, [[]]])", true},
        {"unclosed", "[[[", true},
        {"stray closers do not go below zero", "]]]][[", false},
    }};
    for (const auto& c : cases) {
        EXPECT_EQ(shell::nests_deeper_than(c.text, 2), c.deeper_than_two) << c.name;
        // A part read one level inside a larger text (the arguments of a call) nests as
        // the whole does.
        EXPECT_EQ(shell::nests_deeper_than(c.text, 3, 1),
                  shell::nests_deeper_than(R"({"a":)" + c.text + "}", 3))
            << c.name;
    }
    const std::string deepest = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_TRUE(shell::nests_deeper_than(deepest, shell::kMaxCallNesting));
    EXPECT_FALSE(shell::nests_deeper_than(deepest, 100000));
}

TEST(SemVer, ParsesTheApplicationVersion) {
    auto v = shell::parse_semver("1.0.19");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, (shell::SemVer{1, 0, 19, "", ""}));
    auto full = shell::parse_semver("2.10.3-rc.1+build.5");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->pre_release, "rc.1");
    EXPECT_EQ(full->build, "build.5");
}

TEST(SemVer, RefusesMalformedTexts) {
    for (const char* text : {"", "1", "1.0", "1.0.19.5", "01.0.0", "1.0.x", "1.0.0-", "1.0.0-01",
                             "1.0.0+", "v1.0.0", "1.0.0-a..b", "99999999999999999999.0.0"})
        EXPECT_FALSE(shell::parse_semver(text)) << text;
}

constexpr const char* kPolicy =
    "default-src * 'unsafe-inline' 'unsafe-eval' data: blob:; connect-src *; img-src * data: "
    "blob:; "
    "style-src * 'unsafe-inline'; font-src * data:; frame-src *; media-src * blob:";

TEST(Policy, HashesGoIntoAScriptSrcMadeFromDefaultSrc) {
    std::array hashes{shell::CspHash{shell::HashKind::script, "'sha256-A'"},
                      shell::CspHash{shell::HashKind::script, "'sha256-B'"}};
    const std::string out = shell::complete_policy(kPolicy, hashes, "N0nce");
    EXPECT_EQ(out,
              std::string(kPolicy) +
                  "; script-src * 'unsafe-inline' 'unsafe-eval' data: blob: 'sha256-A' 'sha256-B'");
    // style-src allows inline styles: a nonce there would switch that off, so it stays out.
    EXPECT_EQ(out.find("nonce-"), std::string::npos);
}

TEST(Policy, NonceJoinsAStyleSrcWithoutUnsafeInline) {
    const std::string out =
        shell::complete_policy("default-src 'self'; style-src 'self'", {}, "abc");
    EXPECT_EQ(out, "default-src 'self'; style-src 'self' 'nonce-abc'");
}

TEST(Policy, ExistingScriptSrcKeepsItsSources) {
    std::array hashes{shell::CspHash{shell::HashKind::script, "'sha256-A'"}};
    EXPECT_EQ(shell::complete_policy("default-src *; script-src 'self'", hashes, ""),
              "default-src *; script-src 'self' 'sha256-A'");
}

TEST(Events, LabelledEventsAlsoReachUntargetedListeners) {
    shell::EventRegistry registry;
    registry.add({"brelun", "brelun-say", std::nullopt, 1});
    registry.add({"zundrel_widget", "brelun-say", std::string("zundrel_widget"), 2});
    registry.add({"popover_content", "brelun-say", std::string("popover_content"), 3});
    registry.add({"brelun", "other", std::nullopt, 4});

    auto ids = [](const std::vector<shell::Listener>& ls) {
        std::vector<std::int64_t> out;
        for (const auto& l : ls)
            out.push_back(l.handler_id);
        return out;
    };
    EXPECT_EQ(ids(registry.for_label("zundrel_widget", "brelun-say")),
              (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(ids(registry.for_all("brelun-say")), (std::vector<std::int64_t>{1, 2, 3}));
    registry.remove_window("brelun");
    EXPECT_EQ(ids(registry.for_label("brelun", "brelun-say")), (std::vector<std::int64_t>{}));
    registry.remove("zundrel_widget", "brelun-say", 2);
    EXPECT_EQ(ids(registry.for_all("brelun-say")), (std::vector<std::int64_t>{3}));
}

TEST(Reply, AnswersExactlyOnceAndRejectsWhenDropped) {
    std::vector<shell::Outcome> seen;
    {
        auto reply = shell::Reply::to([&](shell::Outcome o) { seen.push_back(o); });
        reply.resolve(nlohmann::json{{"a", 1}});
        reply.reject("too late");
    }
    {
        auto dropped = shell::Reply::to([&](shell::Outcome o) { seen.push_back(o); });
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].ok);
    EXPECT_EQ(seen[0].text, "{\"a\":1}");
    EXPECT_FALSE(seen[1].ok);
    EXPECT_EQ(seen[1].text, shell::kUnansweredReplyText);
}

} // namespace
