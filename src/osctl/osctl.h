#pragma once
// Control of other applications' top-level windows on an X11 desktop whose window manager
// follows EWMH: list them, report the one in front, activate one, place one on a fraction
// of the work area.
//
// Every operation opens a display connection of its own and closes it before it returns,
// on every path; nothing is kept between operations. A failure is the text the page gets.
// Only the GUI thread calls these, and each blocks it for its round trips to the server.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace osctl {

// One window of another application. Serialised with its fields in this order.
struct WindowInfo {
    std::string app;   // the class part of WM_CLASS
    std::string title; // _NET_WM_NAME, else a WM_NAME of type STRING
};

// The window in front. Serialised with its fields in this order.
struct FrontInfo {
    std::string app;
    std::string title;
    std::string url;       // always empty
    bool restored = false; // taken from the stacking order, not the active window itself
};

// Windows of the client list that have a class and a title and are not the program's own,
// in client-list order.
[[nodiscard]] std::expected<std::vector<WindowInfo>, std::string> list_windows();

// The active window, or the topmost other application's window when the active one is
// unset or the program's own.
[[nodiscard]] std::expected<FrontInfo, std::string> front_window();

// Asks the window manager to activate the first window of the application `app` (class
// name, ASCII case ignored), preferring one whose title contains `title`.
[[nodiscard]] std::expected<void, std::string>
os_focus_window(std::string_view app, std::optional<std::string_view> title);

// Moves and resizes the first window of `app` to the preset fraction of the work area:
// "left", "right", "top", "bottom", "full" or "center".
[[nodiscard]] std::expected<void, std::string> place_window(std::string_view app,
                                                            std::string_view preset);

} // namespace osctl
