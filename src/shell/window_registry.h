#pragma once
// The shell's windows by label (shell-internal; the plug-ins use it to reach GTK).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/glib_ptr.h"

namespace shell {

class AppState;

struct ShellWindow {
    std::string label;
    GtkWindow* window = nullptr; // owned by GTK; destroyed by close_window
    WebKitWebView* view = nullptr;
    GRef<WebKitUserContentManager> content_manager;
    std::function<void()> on_close_requested;
    std::vector<std::function<void()>> on_page_loaded;
    gulong destroy_handler = 0;
};

[[nodiscard]] ShellWindow* find_window(AppState& state, std::string_view label);

// The label of the window that holds `view`; empty when none.
[[nodiscard]] std::string label_of_view(AppState& state, WebKitWebView* view);

} // namespace shell
