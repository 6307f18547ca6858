#pragma once
// The shell's windows by label (shell-internal; the plug-ins use it to reach GTK).

#include "shell/glib_ptr.h"

#include <cstdint>
#include <functional>
#include <gtk/gtk.h>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <webkit2/webkit2.h>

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
    // The size before the first of the resizes on their way, and how many are on their way:
    // with a single one, a configure event of another size is the window manager's answer.
    std::pair<int, int> size_before_resize;
    int resizes_on_their_way = 0;
    // The idle that fixes the window again once GTK has taken in the resize's configure event.
    guint fix_source = 0;
    // The order of the newest resize the window has had through set_inner_size_in_order:
    // resizes asked by tasks may land in any order, and an older one must not undo it.
    std::uint64_t newest_resize_order = 0;
    // Shown and not yet mapped by the window manager. Until it has framed and placed the
    // window, the X server reports the spot the window was created at, or its new frame's
    // before that frame is moved (0, 0), and not the one the window is going to have:
    // position queries made meanwhile are answered once it has been placed (or hidden), or
    // after kPlacementWaitMs when the window manager keeps the window unmapped (another
    // desktop, minimised): they are then answered with what the X server reports.
    bool awaiting_placement = false;
    std::vector<std::function<void()>> on_placed;
    guint placement_timeout = 0;
};

// How long a position query waits at most for the window manager to place a shown window.
inline constexpr guint kPlacementWaitMs = 2000;

// The largest side, in device pixels, that GDK creates a native window with.
inline constexpr int kMaxNativeWindowSide = 32767;

[[nodiscard]] ShellWindow* find_window(AppState& state, std::string_view label);

// Runs `then` once the window manager has placed the window: at once when it is not
// waiting for that. A window destroyed first drops it unrun.
void when_placed(ShellWindow& window, std::function<void()> then);

// Resizes the window to `width` x `height` logical pixels, clamped between its content's
// minimum size and max_logical_size, keeping its default size in step
// (a non-resizable window takes its default size) and remembering the size until the
// window has it or the window manager has answered otherwise.
void resize_window_to(ShellWindow& window, int width, int height);

// The size the window has, or is about to have when a resize is on its way.
[[nodiscard]] std::pair<int, int> intended_size(const ShellWindow& window);

// The largest size, in logical pixels, that the window is given: its screen's, and no more
// than a native window can have.
[[nodiscard]] std::pair<int, int> max_logical_size(GtkWindow* window);

[[nodiscard]] ShellWindow* find_window(AppState& state, GtkWindow* window);

// The label of the window that holds `view`; empty when none.
[[nodiscard]] std::string label_of_view(AppState& state, WebKitWebView* view);

} // namespace shell
