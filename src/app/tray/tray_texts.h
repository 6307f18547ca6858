#pragma once
// The tray's fixed texts: its id, tooltip and menu.

#include "app/identity.h"

namespace varnoth {

inline constexpr const char* kTrayId = "brelun_tray";
inline constexpr const char* kTrayTooltip = kAssistantTitle;

inline constexpr const char* kTrayOpenId = "tray_open";
inline constexpr const char* kTrayOpenText = "Ouvrir l'assistant";
inline constexpr const char* kTrayToggleId = "tray_toggle";
inline constexpr const char* kTrayToggleText = "Afficher / masquer le blob";
inline constexpr const char* kTrayQuitId = "tray_quit";
inline constexpr const char* kTrayQuitText = "Quitter";

} // namespace varnoth
