// What the tray menu's items do.
#include "app/tray/tray_menu.h"

#include "app/identity.h"
#include "app/tray/tray_texts.h"
#include "app/widget_window/widget_window.h"

#include <string>

namespace varnoth {
namespace {

// The widget-open snippet, run once the widget has built its launcher. The page starts
// the widget only when the stored theme has come back, after the page's load event; an
// open before that would open the chat without the native options (the window would not
// grow). Polls every 50 ms, for 10 s at most.
std::string open_when_built_script() {
    return std::string("try{(function(){var n=0;(function w(){if(document.getElementById('") +
           kWidgetLauncherId + "')){" + kWidgetOpenSnippet +
           "}else if(++n<200){setTimeout(w,50);}})();})();}catch(e){}";
}

// Nothing else creates the widget window: the first "open" brings it into being, and
// surfaces it once its page is there and the widget has started.
void open_assistant(shell::Host& host) {
    if (host.has_window(kWidgetLabel)) {
        surface_widget(host);
        return;
    }
    (void)create_widget_window(host, [host = &host] {
        (void)host->show(kWidgetLabel);
        (void)host->set_focus(kWidgetLabel);
        (void)host->eval(kWidgetLabel, open_when_built_script());
    });
}

void toggle_widget(shell::Host& host) {
    if (!host.has_window(kWidgetLabel)) return;
    // The window is asked afresh each time; no copy of its state is kept.
    auto visible = host.is_visible(kWidgetLabel);
    if (visible && *visible) {
        (void)host.hide(kWidgetLabel);
        return;
    }
    // Also when the query failed. The focus is requested even when showing failed.
    (void)host.show(kWidgetLabel);
    (void)host.set_focus(kWidgetLabel);
}

} // namespace

void surface_widget(shell::Host& host) {
    if (!host.has_window(kWidgetLabel)) return;
    // Each step is issued whatever became of the one before.
    (void)host.show(kWidgetLabel);
    (void)host.set_focus(kWidgetLabel);
    (void)host.eval(kWidgetLabel, kWidgetOpenSnippet);
}

void on_tray_menu(shell::Host& host, std::string_view id) {
    if (id == kTrayOpenId)
        open_assistant(host);
    else if (id == kTrayToggleId)
        toggle_widget(host);
    else if (id == kTrayQuitId)
        host.exit(0);
}

} // namespace varnoth
