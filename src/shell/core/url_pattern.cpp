#include "shell/core/url_pattern.h"

#include <algorithm>
#include <array>
#include <optional>

namespace shell {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kSpecialSchemes{
    {{"ftp", "21"}, {"file", ""}, {"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"}}};

bool is_special(std::string_view scheme) {
    return std::ranges::any_of(kSpecialSchemes, [&](const auto& s) { return s.first == scheme; });
}

std::string_view default_port(std::string_view scheme) {
    for (const auto& [name, port] : kSpecialSchemes)
        if (name == scheme) return port;
    return {};
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), lower);
    return out;
}

// The scheme before ":" (or "://"), in lower case; empty when it is not a scheme.
std::string scheme_of(std::string_view text) {
    if (text.empty() || !is_alpha(text[0])) return {};
    for (char c : text)
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return {};
    return lowered(text);
}

// A host as the engine serialises it: ASCII (IDNA already applied), no percent escapes,
// no forbidden code point. IPv6 in brackets, hex digits, ":" and "." only.
std::expected<std::string, std::string> canonical_host(std::string_view host) {
    if (host.starts_with('[')) {
        if (host.size() < 3 || !host.ends_with(']')) return std::unexpected("invalid IPv6 host");
        for (char c : host.substr(1, host.size() - 2))
            if (!is_digit(c) && !(lower(c) >= 'a' && lower(c) <= 'f') && c != ':' && c != '.')
                return std::unexpected("invalid IPv6 host");
        return lowered(host);
    }
    constexpr std::string_view forbidden = " #%/:<>?@[\\]^|";
    for (char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f || forbidden.find(c) != std::string_view::npos)
            return std::unexpected("host not in serialised form");
    }
    return lowered(host);
}

// Decimal without leading zeros; the scheme's default port becomes no port.
std::expected<std::string, std::string> canonical_port(std::string_view port,
                                                       std::string_view scheme) {
    if (port.empty()) return std::string();
    if (!std::ranges::all_of(port, is_digit)) return std::unexpected("invalid port");
    const size_t first = std::min(port.find_first_not_of('0'), port.size() - 1);
    const std::string_view digits = port.substr(first);
    if (digits.size() > 5 || std::stoul(std::string(digits)) > 65535)
        return std::unexpected("port out of range");
    if (digits == default_port(scheme)) return std::string();
    return std::string(digits);
}

struct HostPort {
    std::string_view host, port;
};

std::expected<HostPort, std::string> split_host_port(std::string_view text) {
    if (text.starts_with('[')) {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return std::unexpected("invalid IPv6 host");
        const std::string_view after = text.substr(close + 1);
        if (!after.empty() && after[0] != ':') return std::unexpected("invalid host");
        return HostPort{text.substr(0, close + 1), after.empty() ? after : after.substr(1)};
    }
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return HostPort{text, {}};
    return HostPort{text.substr(0, colon), text.substr(colon + 1)};
}

// The part of a pattern after its authority: path, "?" query, "#" fragment.
struct Tail {
    std::string_view path;
    std::optional<std::string_view> query, fragment;
};

Tail split_tail(std::string_view rest) {
    Tail tail;
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        tail.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    const size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        tail.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    tail.path = rest;
    return tail;
}

// A pattern component of literal text and "*" wildcards; refuses the rest of the URL
// Pattern syntax, which this matcher does not implement.
std::expected<UrlPattern::Component, std::string> wildcard_component(std::string_view text) {
    UrlPattern::Component component;
    component.pieces.emplace_back();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool group_name = c == ':' && i + 1 < text.size() &&
                                (is_alpha(text[i + 1]) || text[i + 1] == '_' || text[i + 1] == '$');
        if (group_name || std::string_view("(){}+\\").find(c) != std::string_view::npos)
            return std::unexpected("unsupported URL pattern syntax in \"" + std::string(text) +
                                   "\"");
        if (c == '*')
            component.pieces.emplace_back();
        else
            component.pieces.back() += c;
    }
    return component;
}

} // namespace

std::expected<UrlParts, std::string> parse_url(std::string_view text) {
    // Leading and trailing C0 controls and spaces go, and so do tabs and newlines inside.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    std::string input;
    for (char c : text)
        if (c != '\t' && c != '\n' && c != '\r') input += c;

    const size_t colon = input.find(':');
    UrlParts url;
    url.scheme = colon == std::string::npos ? std::string()
                                            : scheme_of(std::string_view(input).substr(0, colon));
    if (url.scheme.empty()) return std::unexpected("not an absolute URL");
    std::string_view rest = std::string_view(input).substr(colon + 1);
    const bool special = is_special(url.scheme);

    std::optional<std::string_view> authority;
    if (special && url.scheme != "file") {
        // Special schemes take any number of "/" or "\" before the authority.
        rest.remove_prefix(std::min(rest.find_first_not_of("/\\"), rest.size()));
        const size_t end = std::min(rest.find_first_of("/\\?#"), rest.size());
        authority = rest.substr(0, end);
        rest.remove_prefix(end);
    } else if (rest.starts_with("//") || (special && rest.starts_with("\\\\"))) {
        rest.remove_prefix(2);
        const size_t end = std::min(rest.find_first_of(special ? "/\\?#" : "/?#"), rest.size());
        authority = rest.substr(0, end);
        rest.remove_prefix(end);
    }

    if (authority) {
        std::string_view host_port = *authority;
        const size_t at = host_port.rfind('@');
        if (at != std::string_view::npos) {
            const std::string_view userinfo = host_port.substr(0, at);
            const size_t split = userinfo.find(':');
            url.username = userinfo.substr(0, split);
            if (split != std::string_view::npos) url.password = userinfo.substr(split + 1);
            host_port = host_port.substr(at + 1);
        }
        auto parts = split_host_port(host_port);
        if (!parts) return std::unexpected(parts.error());
        if (!parts->host.empty()) {
            auto host = canonical_host(parts->host);
            if (!host) return std::unexpected(host.error());
            url.host = std::move(*host);
        }
        if (special && url.scheme != "file" && url.host.empty())
            return std::unexpected("missing host");
        auto port = canonical_port(parts->port, url.scheme);
        if (!port) return std::unexpected(port.error());
        url.port = std::move(*port);
    } else if (special && url.scheme != "file") {
        return std::unexpected("missing host");
    }

    const Tail tail = split_tail(rest);
    url.path = tail.path;
    if (special) {
        std::ranges::replace(url.path, '\\', '/');
        if (url.path.empty()) url.path = "/";
    }
    url.query = tail.query.value_or("");
    url.fragment = tail.fragment.value_or("");
    return url;
}

bool UrlPattern::Component::matches(std::string_view value) const {
    if (pieces.size() == 1) return value == pieces[0];
    const std::string& first = pieces.front();
    const std::string& last = pieces.back();
    if (value.size() < first.size() + last.size() || !value.starts_with(first) ||
        !value.ends_with(last))
        return false;
    // Each middle piece at its first place after the previous one: if any placement
    // works, this one does, since it leaves the most room for the rest.
    std::string_view middle = value.substr(first.size(), value.size() - first.size() - last.size());
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        const size_t at = middle.find(pieces[i]);
        if (at == std::string_view::npos) return false;
        middle.remove_prefix(at + pieces[i].size());
    }
    return true;
}

std::expected<UrlPattern, std::string> UrlPattern::compile(std::string_view pattern) {
    auto fail = [&](std::string_view why) {
        return std::unexpected("invalid URL pattern \"" + std::string(pattern) +
                               "\": " + std::string(why));
    };
    const size_t separator = pattern.find("://");
    if (separator == std::string_view::npos) return fail("no scheme and host");
    UrlPattern compiled;
    compiled.m_text = pattern;
    compiled.m_scheme = scheme_of(pattern.substr(0, separator));
    if (compiled.m_scheme.empty()) return fail("the scheme must be literal");

    std::string_view rest = pattern.substr(separator + 3);
    const size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    const std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end);
    if (authority.find_first_of("@*") != std::string_view::npos)
        return fail("only a literal host and port are supported");
    auto parts = split_host_port(authority);
    if (!parts || parts->host.empty()) return fail("no host");
    auto host = canonical_host(parts->host);
    if (!host) return fail(host.error());
    auto port = canonical_port(parts->port, compiled.m_scheme);
    if (!port) return fail(port.error());
    compiled.m_host = std::move(*host);
    compiled.m_port = std::move(*port);

    const Tail tail = split_tail(rest);
    auto component =
        [&](std::optional<std::string_view> text) -> std::expected<Component, std::string> {
        if (!text || text->empty()) return Component::any();
        return wildcard_component(*text);
    };
    auto path = tail.path.empty() || tail.path == "/"
                    ? std::expected<Component, std::string>(Component::any())
                    : wildcard_component(tail.path);
    auto query = component(tail.query);
    auto fragment = component(tail.fragment);
    if (!path) return fail(path.error());
    if (!query) return fail(query.error());
    if (!fragment) return fail(fragment.error());
    compiled.m_path = std::move(*path);
    compiled.m_query = std::move(*query);
    compiled.m_fragment = std::move(*fragment);
    return compiled;
}

bool UrlPattern::matches(const UrlParts& url) const {
    return url.scheme == m_scheme && url.host == m_host && url.port == m_port &&
           m_path.matches(url.path) && m_query.matches(url.query) &&
           m_fragment.matches(url.fragment);
}

bool UrlPattern::matches(std::string_view url) const {
    const auto parts = parse_url(url);
    return parts && matches(*parts);
}

} // namespace shell
