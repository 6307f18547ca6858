#pragma once
// The fixed texts of desk navigation.

#include <string_view>

namespace varnoth {

inline constexpr std::string_view kDeskWindowMissingText = "desk window introuvable";

} // namespace varnoth
