#pragma once
// One relay call as the page asked for it, checked and ready to send: nothing of it has
// left the program yet.

#include "app/http/proxy_env.h"
#include "app/http/url.h"

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnoth::http {

enum class Method { get, post };

struct Request {
    Method method;
    Url url;
    // In the order they are sent; a name may appear more than once in different case.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body; // sent for POST only
    ProxyEnvironment proxies;
};

// Checks the address, then the header pairs in the map's order; the first fault decides
// the error text.
[[nodiscard]] std::expected<Request, std::string>
build_request(Method method, std::string_view url,
              const std::map<std::string, std::string>& headers, std::string body,
              ProxyEnvironment proxies);

} // namespace varnoth::http
