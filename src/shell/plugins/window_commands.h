#pragma once
// The window plug-in's commands, each acting on one window of the shell: the window
// named by the call's optional "label" argument, else the calling page's own window.

#include "shell/core/arguments.h"

#include <expected>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace shell {
class AppState;
}

namespace shell::plugins {

struct WindowCall {
    AppState& state;
    GtkWindow* window;
    const Args& args; // decoded against the command's schema
};

using WindowResult = std::expected<nlohmann::json, std::string>;
using WindowCommand = WindowResult (*)(const WindowCall&);

// One command: its name, the schema of its own arguments (the plug-in adds "label"
// before them), its body, and whether the body waits until the window manager has placed a
// window just shown (what it reads is not there before).
struct WindowCommandSpec {
    std::string_view name;
    std::vector<ArgSpec> schema;
    WindowCommand body;
    bool after_placement = false;
};

[[nodiscard]] std::vector<WindowCommandSpec> window_queries();
[[nodiscard]] std::vector<WindowCommandSpec> window_setters();

} // namespace shell::plugins
