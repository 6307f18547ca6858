// The scheme checks of external opening, in the order that decides which refusal a page
// sees.
#include "app/external/address_check.h"

#include "app/external/external_texts.h"
#include "common/unicode.h"

#include <algorithm>
#include <array>

namespace varnoth {
namespace {

constexpr std::array<std::string_view, 5> kRefusedSchemes = {"javascript", "vbscript", "data",
                                                             "file", "blob"};

bool is_scheme_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

} // namespace

std::expected<std::string, std::string> check_external_address(std::string_view url) {
    const std::string_view address = common::trim_white_space(url);
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::unexpected(std::string(kAddressWithoutSchemeText));

    const std::string scheme = common::to_lower_ascii(address.substr(0, colon));
    if (std::ranges::find(kRefusedSchemes, scheme) != kRefusedSchemes.end())
        return std::unexpected(std::string(kSchemeRefusedText) + scheme);
    if (!std::ranges::all_of(scheme, is_scheme_character))
        return std::unexpected(std::string(kSchemeInvalidText));
    return std::string(address);
}

} // namespace varnoth
