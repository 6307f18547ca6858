#pragma once
// The failure texts of window control, as the pages receive them.

#include <string_view>

namespace osctl::text {

inline constexpr std::string_view wayland = "wayland";
inline constexpr std::string_view x11_prefix = "X11 : ";
inline constexpr std::string_view not_ewmh = "gestionnaire de fenêtres non compatible EWMH";
inline constexpr std::string_view no_other_front_window = "aucune autre fenêtre au premier plan";
inline constexpr std::string_view window_not_found = "fenêtre introuvable";
inline constexpr std::string_view no_application = "application non précisée";
inline constexpr std::string_view unknown_preset = "préréglage inconnu";

} // namespace osctl::text
