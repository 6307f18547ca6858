#pragma once
// The shell's windows by label (shell-internal; the plug-ins use it to reach GTK).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <utility>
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
    // The inner size last asked of the window and not yet seen in a configure event:
    // until the window manager has applied it, GTK still reports the old size.
    std::optional<std::pair<int, int>> pending_size;
    // A non-resizable window is made resizable while a resize is on its way (the window
    // manager holds a fixed-size window to its old size) and fixed again once it has it.
    bool fix_when_resized = false;
};

[[nodiscard]] ShellWindow* find_window(AppState& state, std::string_view label);

// Resizes the window to `width` x `height` logical pixels (whole pixels, at least one),
// keeping its default size in step (a non-resizable window takes its default size) and
// remembering the size until the window has it.
void resize_window_to(ShellWindow& window, int width, int height);

// The size the window has, or is about to have when a resize is on its way.
[[nodiscard]] std::pair<int, int> intended_size(const ShellWindow& window);

[[nodiscard]] ShellWindow* find_window(AppState& state, GtkWindow* window);

// The label of the window that holds `view`; empty when none.
[[nodiscard]] std::string label_of_view(AppState& state, WebKitWebView* view);

} // namespace shell
