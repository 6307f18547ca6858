#pragma once
// The window plug-in's commands, each acting on one window of the shell: the window
// named by the call's optional "label" argument, else the calling page's own window.

#include "shell/plugins/plugin_args.h"

#include <expected>
#include <functional>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace shell {
class AppState;
}

namespace shell::plugins {

struct WindowCall {
    AppState& state;
    GtkWindow* window;
    const PluginArgs& args;
};

using WindowResult = std::expected<nlohmann::json, std::string>;
using WindowCommand = WindowResult (*)(const WindowCall&);

// The command's body; null when the window plug-in has no such command.
[[nodiscard]] WindowCommand window_query(std::string_view command);
[[nodiscard]] WindowCommand window_setter(std::string_view command);

} // namespace shell::plugins
