#pragma once
// Move-only owners of libcurl's handles. Each is safe to destroy when empty or moved from.

#include <curl/curl.h>
#include <memory>

namespace varnoth::http {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlFreeDeleter {
    void operator()(char* text) const { curl_free(text); }
};

using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;
using CurlText = std::unique_ptr<char, CurlFreeDeleter>;

// A header list built by appending; curl_slist_append returns the head, so the owner
// keeps the head and replaces it on every append.
class HeaderList {
public:
    HeaderList() = default;
    // False when curl could not allocate the line; the list is unchanged then.
    [[nodiscard]] bool append(const char* line) {
        curl_slist* head = curl_slist_append(m_head.get(), line);
        if (!head) return false;
        m_head.release();
        m_head.reset(head);
        return true;
    }
    [[nodiscard]] curl_slist* get() const { return m_head.get(); }

private:
    std::unique_ptr<curl_slist, SlistDeleter> m_head;
};

} // namespace varnoth::http
