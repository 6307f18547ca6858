// What the tray menu's items do.
#include "app/tray/tray_menu.h"

#include "app/identity.h"
#include "app/tray/tray_texts.h"
#include "app/tray/widget_window.h"

namespace varnoth {
namespace {

// Nothing else creates the widget window: the first "open" brings it into being, and
// surfaces it once its page (and so the widget's script) is there.
void open_assistant(shell::App& app) {
    if (app.has_window(kWidgetLabel)) {
        surface_widget(app);
        return;
    }
    shell::App handle = app;
    (void)create_widget_window(app, [handle]() mutable { surface_widget(handle); });
}

void toggle_widget(shell::App& app) {
    if (!app.has_window(kWidgetLabel)) return;
    // The window is asked afresh each time; no copy of its state is kept.
    auto visible = app.is_visible(kWidgetLabel);
    if (visible && *visible) {
        (void)app.hide(kWidgetLabel);
        return;
    }
    // Also when the query failed. The focus is requested even when showing failed.
    (void)app.show(kWidgetLabel);
    (void)app.set_focus(kWidgetLabel);
}

} // namespace

void surface_widget(shell::App& app) {
    if (!app.has_window(kWidgetLabel)) return;
    // Each step is issued whatever became of the one before.
    (void)app.show(kWidgetLabel);
    (void)app.set_focus(kWidgetLabel);
    (void)app.eval(kWidgetLabel, kWidgetOpenSnippet);
}

void on_tray_menu(shell::App& app, std::string_view id) {
    if (id == kTrayOpenId)
        open_assistant(app);
    else if (id == kTrayToggleId)
        toggle_widget(app);
    else if (id == kTrayQuitId)
        app.exit(0);
}

} // namespace varnoth
