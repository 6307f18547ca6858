// Checking a page's request before anything is sent.
#include "app/http/request.h"

#include "app/http/error_texts.h"
#include "app/http/header_check.h"

namespace varnoth::http {

std::expected<Request, std::string> build_request(Method method, std::string_view url_text,
                                                  const std::map<std::string, std::string>& headers,
                                                  std::string body, ProxyEnvironment proxies) {
    auto url = Url::parse(url_text);
    if (!url) {
        // A not_absolute rejection carries no serialised address, so the plain text is returned; a
        // not_served one names the address.
        if (url.error().problem == UrlProblem::not_absolute)
            return std::unexpected(std::string(kBuilderErrorText));
        return std::unexpected(for_url(kBuilderErrorText, url.error().serialised));
    }
    Request request{method, std::move(*url), {}, {}, std::move(proxies)};
    request.headers.reserve(headers.size());
    for (const auto& [name, value] : headers) {
        // One bad pair refuses the whole request; pairs are not dropped singly. The error text
        // does not say which pair it was.
        if (!is_field_name(name) || !is_field_value(value))
            return std::unexpected(std::string(kBuilderErrorText));
        request.headers.emplace_back(name, value);
    }
    // A body given with another method is discarded without an error, which keeps Request::body
    // empty for GET.
    if (method == Method::post) request.body = std::move(body);
    return request;
}

} // namespace varnoth::http
