#pragma once
// The shell's own plug-ins and their page interfaces.
//
// The core plug-ins (window, app, path, and menu, tray, image, resources and webview,
// which this shell does not carry and answers as not available) belong to every
// application; the opener and global-shortcut plug-ins are added by the program. Every
// handler runs on the GUI thread after the access authority granted the call.

#include "shell/plugin.h"

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

[[nodiscard]] std::vector<Plugin> core_plugins();

enum class LinkInterception { on, off };

// Opens an address with the desktop's default handler, detached from the program.
using OpenAddress = std::function<std::expected<void, std::string>(std::string_view address)>;

// "open_url" (within the access authority's opener scope), "reveal_item_in_dir"; with
// link interception on, every page gets the script that hands "_blank" and
// Ctrl/Shift-clicked links to "open_url".
[[nodiscard]] Plugin opener_plugin(LinkInterception interception, OpenAddress open);

// Registers no shortcut and has no handler of its own: the access table grants pages
// none of its commands.
[[nodiscard]] Plugin global_shortcut_plugin();

// The page-side API scripts, in the order the shell installs them: the shell's page API
// (window, app, path, ... on __NATIVE__), then the global-shortcut and the opener
// members. Each extends __NATIVE__ and does nothing without it.
[[nodiscard]] std::vector<std::string_view> page_api_scripts();

// The shell's own version, which the app plug-in answers.
inline constexpr const char* kShellVersion = "1.0.0";

} // namespace shell
