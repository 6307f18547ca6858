// Glob patterns, page-address parsing and URL Pattern matching of the access rules.
#include "shell/core/glob.h"
#include "shell/core/url_pattern.h"

#include <gtest/gtest.h>

namespace {

TEST(GlobPattern, MatchesWholeTextsCaseSensitively) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"brelun", "brelun", true},
        {"brelun", "Brelun", false},
        {"brelun", "brelun_x", false},
        {"brelun", "", false},
        {"", "", true},
        {"*", "", true},
        {"https://*", "https://a/b/c?d", true},
        {"https://*", "http://a", false},
        {"mailto:*", "mailto:", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"a**c", "ac", true},
        {"?at", "cat", true},
        {"?at", "at", false},
        {"[bc]at", "bat", true},
        {"[!bc]at", "bat", false},
        {"[a-c]at", "cat", true},
        {"[]]x", "]x", true},
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"*_widget", "zundrel_widget", true},
        {"*_widget", "zundrel_widget_", false},
    };
    for (const auto& c : cases) {
        auto glob = shell::GlobPattern::compile(c.pattern);
        ASSERT_TRUE(glob) << c.pattern;
        EXPECT_EQ(glob->matches(c.text), c.matches) << c.pattern << " ~ " << c.text;
    }
}

TEST(GlobPattern, RefusesUnclosedSetsAndTrailingEscapes) {
    for (const char* bad : {"brelun[", "[a-", "x\\", "[!"})
        EXPECT_FALSE(shell::GlobPattern::compile(bad)) << bad;
}

TEST(UrlParsing, CanonicalisesSchemeHostAndPortAsTheUrlStandardDoes) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        const char* port;
        const char* path;
        const char* query;
        const char* fragment;
    };
    const Case cases[] = {
        {"https://erp.example/app", "https", "erp.example", "", "/app", "", ""},
        {"HTTPS://ERP.Example:443/App?Q=1#F", "https", "erp.example", "", "/App", "Q=1", "F"},
        {"http://erp.example:80", "http", "erp.example", "", "/", "", ""},
        {"http://erp.example:0080/", "http", "erp.example", "", "/", "", ""},
        {"https://erp.example:8443/", "https", "erp.example", "8443", "/", "", ""},
        {"http://127.0.0.1:047811/x", "http", "127.0.0.1", "47811", "/x", "", ""},
        {"https:\\\\erp.example\\a\\b", "https", "erp.example", "", "/a/b", "", ""},
        {"https:erp.example/a", "https", "erp.example", "", "/a", "", ""},
        {"  https://erp.ex\tample/a\n ", "https", "erp.example", "", "/a", "", ""},
        {"https://u:p@erp.example/", "https", "erp.example", "", "/", "", ""},
        {"https://erp.example@other.example/", "https", "other.example", "", "/", "", ""},
        {"https://[::1]:8443/", "https", "[::1]", "8443", "/", "", ""},
        {"https://erp.example/?a?b#c#d", "https", "erp.example", "", "/", "a?b", "c#d"},
        {"app://localhost/widget.html", "app", "localhost", "", "/widget.html", "", ""},
        {"mailto:someone@example.org", "mailto", "", "", "someone@example.org", "", ""},
    };
    for (const auto& c : cases) {
        auto url = shell::parse_url(c.text);
        ASSERT_TRUE(url) << c.text << ": " << url.error();
        EXPECT_EQ(url->scheme, c.scheme) << c.text;
        EXPECT_EQ(url->host, c.host) << c.text;
        EXPECT_EQ(url->port, c.port) << c.text;
        EXPECT_EQ(url->path, c.path) << c.text;
        EXPECT_EQ(url->query, c.query) << c.text;
        EXPECT_EQ(url->fragment, c.fragment) << c.text;
    }
}

TEST(UrlParsing, RefusesWhatIsNoAbsoluteUrlOrHostInSerialisedForm) {
    for (const char* bad :
         {"", "/app", "erp.example/app", "1http://x/", "https://", "https://:443/",
          "https://erp.example:65536/", "https://erp.example:8x/", "https://erp.example:443.evil/",
          "https://erp%2Eexample/", "https://erp\xc3\xa9.example/", "https://[::1/",
          "https://a b/"})
        EXPECT_FALSE(shell::parse_url(bad)) << bad;
}

TEST(UrlPattern, MatchesTheBaseOriginWithAnyPathQueryAndFragment) {
    auto pattern = shell::UrlPattern::compile("https://erp.example/*");
    ASSERT_TRUE(pattern) << pattern.error();
    for (const char* yes :
         {"https://erp.example/", "https://erp.example", "https://ERP.example:443/app?x=1#y",
          "https://erp.example/app/sales?q=a/b#/c", "https://user@erp.example/app"})
        EXPECT_TRUE(pattern->matches(yes)) << yes;
    for (const char* no :
         {"http://erp.example/app", "https://erp.example:8443/app", "https://erp.example.evil/app",
          "https://evil.example/erp.example/app", "https://erp.example@evil.example/",
          "wss://erp.example/app", "not a url"})
        EXPECT_FALSE(pattern->matches(no)) << no;
}

TEST(UrlPattern, LeftOutOrEmptyPartsMatchAnything) {
    for (const char* text :
         {"https://erp.example", "https://erp.example/", "https://erp.example/*?#"}) {
        auto pattern = shell::UrlPattern::compile(text);
        ASSERT_TRUE(pattern) << text;
        EXPECT_TRUE(pattern->matches("https://erp.example/deep/path?q#f")) << text;
    }
    auto exact = shell::UrlPattern::compile("https://erp.example:8443/app?x=*#top");
    ASSERT_TRUE(exact);
    EXPECT_TRUE(exact->matches("https://erp.example:8443/app?x=1#top"));
    EXPECT_FALSE(exact->matches("https://erp.example:8443/app/x?x=1#top"));
    EXPECT_FALSE(exact->matches("https://erp.example:8443/app?y=1#top"));
    EXPECT_FALSE(exact->matches("https://erp.example/app?x=1#top"));
}

TEST(UrlPattern, RefusesSyntaxItDoesNotImplement) {
    for (const char* bad :
         {"erp.example/*", "https://*.erp.example/*", "https://u@erp.example/*",
          "https://erp.example/:id", "https://erp.example/(a|b)", "https://erp.example/{a}?",
          "https://erp.example/a+", "https://erp.example:port/*", "https:///*", "ht tp://x/*"})
        EXPECT_FALSE(shell::UrlPattern::compile(bad)) << bad;
}

} // namespace
