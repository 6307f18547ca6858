// Serves the embedded pages on the local origin: each request decompresses its page,
// puts a fresh nonce on the page's style elements and sends the completed policy (unless
// the record keeps the policy as written).
#include "shell/local_scheme.h"

#include "common/guarded.h"
#include "shell/app_handle_state.h"
#include "shell/core/csp.h"

#include <sys/random.h>

namespace shell {
namespace {

constexpr std::string_view kNoncePlaceholder = "{{style-nonce}}";

std::string fresh_nonce() {
    unsigned char bytes[16];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        for (auto& b : bytes)
            b = static_cast<unsigned char>(g_random_int());
    const GUnique<char> text(g_base64_encode(bytes, sizeof bytes));
    return text.get();
}

const char* content_type(std::string_view path) {
    if (path.ends_with(".html")) return "text/html";
    if (path.ends_with(".js")) return "text/javascript";
    if (path.ends_with(".css")) return "text/css";
    if (path.ends_with(".json")) return "application/json";
    if (path.ends_with(".svg")) return "image/svg+xml";
    if (path.ends_with(".png")) return "image/png";
    return "application/octet-stream";
}

void fail(WebKitURISchemeRequest* request, const char* message) {
    const GUnique<GError> error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void serve_page(WebKitURISchemeRequest* request, gpointer data) {
    auto& state = *static_cast<AppState*>(data);
    const EmbeddedPages* pages = state.context.pages.get();
    if (!pages) {
        fail(request, "no pages");
        return;
    }
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    const std::string path = resolve_page_path(*pages, raw_path ? raw_path : "");
    const EmbeddedPage* page = pages->find(path);
    std::optional<std::string> text = page ? brotli_decode(page->brotli) : std::nullopt;
    if (!text) {
        fail(request, "page not found");
        return;
    }
    const SecuritySettings& security = state.context.record.security;
    std::string policy = security.content_security_policy;
    if (!security.keep_policy_as_written) {
        const std::string nonce = fresh_nonce();
        for (size_t p = 0; (p = text->find(kNoncePlaceholder, p)) != std::string::npos;
             p += nonce.size())
            text->replace(p, kNoncePlaceholder.size(), nonce);
        policy = complete_policy(policy, pages->hashes_for(path), nonce);
    }

    const gsize size = text->size();
    const GUnique<GBytes> bytes(g_bytes_new_take(g_memdup2(text->data(), size), size));
    const auto stream =
        GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    const auto response = GRef<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_content_type(response.get(), content_type(path));
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type",
                                (std::string(content_type(path)) + "; charset=utf-8").c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    for (const auto& [name, value] : security.extra_headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The scheme's request handler. Everything that can throw comes before the request is
// finished, so a request whose serving threw is still open and fails here.
void serve(WebKitURISchemeRequest* request, gpointer data) {
    common::guarded(
        "local page request", [&] { serve_page(request, data); },
        [&] { fail(request, common::kInternalErrorText); });
}

} // namespace

void register_local_scheme(AppState& state, WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, kLocalScheme, serve, &state, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kLocalScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kLocalScheme);
}

} // namespace shell
