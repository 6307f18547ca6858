#pragma once
// URL Pattern matching of page addresses, for the remote origins of the access rules.
//
// Only the pattern form the access rules use is supported: a literal scheme, host and
// optional port, then an optional path, query and fragment in which "*" stands for any
// run of characters. As the URL Pattern standard does for such a text, a left-out or
// empty query or fragment, and a path that is empty or "/" alone, match anything; the
// user name and password match anything; the port matches only as given (none means the
// scheme's default). Any other pattern syntax (named groups, regular expressions,
// modifiers, wildcards in the host) is refused when the pattern is compiled, rather than
// matched in some approximate way. Written here because no URL Pattern library is
// packaged for this system and the access rules need only this form.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The parts of an absolute URL, parsed as the WHATWG URL standard does for the
// addresses a web engine reports: scheme and host in lower case, the scheme's default
// port as no port, "\" as "/" in special schemes.
struct UrlParts {
    std::string scheme; // without ":"
    std::string username, password;
    std::string host; // empty when the URL has none; IPv6 keeps its brackets
    std::string port; // decimal without leading zeros; empty for none or the default
    std::string path;
    std::string query;    // without "?"
    std::string fragment; // without "#"
};

// Fails on anything that is not an absolute URL, and on a host that is not already in
// the serialised ASCII form (percent escapes, non-ASCII, forbidden characters): the
// engine reports hosts in that form, so such an address is refused rather than guessed.
[[nodiscard]] std::expected<UrlParts, std::string> parse_url(std::string_view text);

class UrlPattern {
public:
    [[nodiscard]] static std::expected<UrlPattern, std::string> compile(std::string_view pattern);

    [[nodiscard]] bool matches(const UrlParts& url) const;
    [[nodiscard]] bool matches(std::string_view url) const;
    [[nodiscard]] const std::string& text() const { return m_text; }

    // A component: literal pieces between "*" wildcards.
    struct Component {
        std::vector<std::string> pieces; // n pieces for n - 1 wildcards
        [[nodiscard]] bool matches(std::string_view value) const;
        [[nodiscard]] static Component any() { return {{"", ""}}; }
        [[nodiscard]] static Component literal(std::string text) { return {{std::move(text)}}; }
    };

private:
    std::string m_text;
    std::string m_scheme, m_host, m_port;
    Component m_path, m_query, m_fragment;
};

} // namespace shell
