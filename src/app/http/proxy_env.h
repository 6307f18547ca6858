#pragma once
// The proxy of one exchange, chosen from the environment: for an http address
// HTTP_PROXY, then http_proxy, then ALL_PROXY, then all_proxy (HTTPS_PROXY and
// https_proxy for https), the first that holds a usable proxy address; none when the
// host is listed in NO_PROXY (or no_proxy when NO_PROXY is not set).
//
// curl is handed the result explicitly and told to read none of these variables itself:
// its own rules differ (it ignores upper-case HTTP_PROXY, for one).

#include "app/http/url.h"

#include <map>
#include <string>

namespace varnoth::http {

// The proxy variables as set when a call starts; an unset variable is absent.
struct ProxyEnvironment {
    std::map<std::string, std::string> variables;

    [[nodiscard]] static ProxyEnvironment from_process();
};

// The proxy address to use for `url`, or the empty text for a direct connection.
[[nodiscard]] std::string proxy_for(const ProxyEnvironment& environment, const Url& url);

// True when the NO_PROXY list `list` exempts `host` (lower case, IPv6 in brackets).
[[nodiscard]] bool no_proxy_matches(std::string_view list, std::string_view host);

} // namespace varnoth::http
