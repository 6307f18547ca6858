#pragma once
// The address of one exchange, parsed with curl's own URL API so that what is checked is
// exactly what is sent, and written back in the WHATWG form for the error texts.

#include "app/http/curl_handles.h"

#include <expected>
#include <string>
#include <string_view>

namespace varnoth::http {

enum class UrlProblem {
    not_absolute, // the text is no absolute URL at all
    not_served,   // a URL, but not http or https with a host
};

struct UrlRejection {
    UrlProblem problem;
    std::string serialised; // the parsed address (not_served only)
};

class Url {
public:
    // `text` as a page gives it: an absolute address.
    [[nodiscard]] static std::expected<Url, UrlRejection> parse(std::string_view text);
    // A redirect's Location value, resolved against this address.
    [[nodiscard]] std::expected<Url, UrlRejection> resolve(std::string_view location) const;

    Url(Url&&) noexcept = default;
    Url& operator=(Url&&) noexcept = default;

    // The handle curl sends to; owned by this Url.
    [[nodiscard]] CURLU* handle() const { return m_handle.get(); }
    [[nodiscard]] const std::string& serialised() const { return m_serialised; }
    [[nodiscard]] const std::string& scheme() const { return m_scheme; }
    // Lower case; IPv6 addresses keep their brackets.
    [[nodiscard]] const std::string& host() const { return m_host; }
    // The port in use, explicit or the scheme's default.
    [[nodiscard]] long port() const { return m_port; }

private:
    Url() = default;
    [[nodiscard]] static std::expected<Url, UrlRejection> finish(UrlHandle handle);

    UrlHandle m_handle;
    std::string m_serialised;
    std::string m_scheme;
    std::string m_host;
    long m_port = 0;
};

// True when both addresses have the same scheme, host and port: a redirect between
// different origins drops the credentials the page gave for the first one.
[[nodiscard]] bool same_origin(const Url& a, const Url& b);

} // namespace varnoth::http
