#pragma once
// The application's own pages as the build stores them: one brotli stream per page and
// the content-security hashes of their scripts. Everything here refers to constant data;
// nothing is copied.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class HashKind { script, style };

struct CspHash {
    HashKind kind;
    std::string_view text; // 'sha256-<base64>' with its single quotes
};

struct EmbeddedPage {
    std::string_view path; // from the root of the local origin, with its leading "/"
    std::span<const std::uint8_t> brotli;
};

struct PageHashes {
    std::string_view path;
    std::span<const CspHash> hashes;
};

struct EmbeddedPages {
    std::span<const EmbeddedPage> pages;
    std::span<const CspHash> global_hashes; // apply to every page
    std::span<const PageHashes> page_hashes;

    [[nodiscard]] const EmbeddedPage* find(std::string_view path) const;
    // The global hashes first, then the page's own.
    [[nodiscard]] std::vector<CspHash> hashes_for(std::string_view path) const;
};

// The page that serves `path`: the path itself when stored, else with ".html" or
// "/index.html" appended when one of those is stored, else "/index.html".
[[nodiscard]] std::string resolve_page_path(const EmbeddedPages& pages, std::string_view path);

// Decompresses one brotli stream; nothing on a corrupt stream.
[[nodiscard]] std::optional<std::string> brotli_decode(std::span<const std::uint8_t> stream);

} // namespace shell
