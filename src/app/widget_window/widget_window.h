#pragma once
// The assistant widget window: a small floating window of its own, made on demand, that
// shows the widget page.

#include "app/identity.h"
#include "shell/host.h"
#include "shell/window_options.h"

#include <functional>

namespace varnoth {

// The widget's logical size while its chat is closed; the page resizes the window itself
// when the chat opens.
inline constexpr int kWidgetClosedSize = 68;
// Between the window and the work area's bottom-left corner. With the launcher's own
// inset of 6 pixels the launcher sits 16 pixels from the edges, as in a web page.
inline constexpr int kWidgetMargin = 10;
// Undecorated and out of the taskbar, the title shows only in window lists: the same
// words as the tray's tooltip.
inline constexpr const char* kWidgetWindowTitle = kAssistantTitle;

// Opens the widget's chat when the widget script is there; swallows its own errors.
inline constexpr const char* kWidgetOpenSnippet =
    "try{window.ZundrelWidget&&ZundrelWidget.open&&ZundrelWidget.open();}catch(e){}";

// The id of the widget's launcher, which the widget builds once it has started.
inline constexpr const char* kWidgetLauncherId = "zundrel-helm";

[[nodiscard]] shell::WindowOptions widget_window_options();

// Creates the widget window, hidden until its page has loaded: then `on_first_load` runs,
// once (a later reload of the page does not run it again).
[[nodiscard]] shell::Host::Status create_widget_window(shell::Host& host,
                                                       std::function<void()> on_first_load);

} // namespace varnoth
