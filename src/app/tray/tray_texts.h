#pragma once
// The tray's fixed texts: its id, tooltip and menu, and the script that opens the chat.

namespace varnoth {

inline constexpr const char* kTrayId = "brelun_tray";
// An em dash (U+2014) with a blank on each side: 21 bytes in UTF-8.
inline constexpr const char* kTrayTooltip = "Varnoth — Assistant";

inline constexpr const char* kTrayOpenId = "tray_open";
inline constexpr const char* kTrayOpenText = "Ouvrir l'assistant";
inline constexpr const char* kTrayToggleId = "tray_toggle";
inline constexpr const char* kTrayToggleText = "Afficher / masquer le blob";
inline constexpr const char* kTrayQuitId = "tray_quit";
inline constexpr const char* kTrayQuitText = "Quitter";

// Opens the widget's chat when the widget script is there; swallows its own errors.
inline constexpr const char* kWidgetOpenSnippet =
    "try{window.ZundrelWidget&&ZundrelWidget.open&&ZundrelWidget.open();}catch(e){}";

// The id of the widget's launcher, which the widget builds once it has started.
inline constexpr const char* kWidgetLauncherId = "zundrel-helm";

} // namespace varnoth
