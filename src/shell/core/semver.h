#pragma once
// Semantic Versioning 2.0.0 parsing of the application's version text.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace shell {

struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::string pre_release; // without the "-"
    std::string build;       // without the "+"
    friend bool operator==(const SemVer&, const SemVer&) = default;
};

[[nodiscard]] std::expected<SemVer, std::string> parse_semver(std::string_view text);

} // namespace shell
