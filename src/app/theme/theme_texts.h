#pragma once
// The fixed texts of the theme store.

#include <string_view>

namespace varnoth {

// Answered by load_theme whenever nothing usable is stored.
inline constexpr std::string_view kDefaultThemeRecord =
    R"({"shape":"helm","accent":"#F07840","theme":"light"})";

// Sent to every window after each successful save, with the saved text as payload.
inline constexpr std::string_view kThemeChangeEvent = "brelun-theme-change";

} // namespace varnoth
