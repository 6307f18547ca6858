#pragma once
// The application's identity and the fixed texts derived from it.

namespace varnoth {

inline constexpr const char* kProductName = "Varnoth";
inline constexpr const char* kVersion = "1.0.19";
inline constexpr const char* kIdentifier = "net.devazidud.desktop";
inline constexpr const char* kPackageName = "brelun-app";
inline constexpr const char* kAuthors = "Brelun IA";
inline constexpr const char* kDescription = "Brelun ERP — Native desktop app";

// The assistant's name where the desktop shows it: the tray's tooltip and the widget
// window's title. An em dash (U+2014) with a blank on each side: 21 bytes in UTF-8.
inline constexpr const char* kAssistantTitle = "Varnoth — Assistant";

// The labels of the three windows that pages may call from.
inline constexpr const char* kDeskLabel = "brelun";
inline constexpr const char* kWidgetLabel = "zundrel_widget";
inline constexpr const char* kPopoverLabel = "popover_content";

inline constexpr const char* kContentSecurityPolicy =
    "default-src * 'unsafe-inline' 'unsafe-eval' data: blob:; connect-src *; img-src * data: "
    "blob:; "
    "style-src * 'unsafe-inline'; font-src * data:; frame-src *; media-src * blob:";

} // namespace varnoth
