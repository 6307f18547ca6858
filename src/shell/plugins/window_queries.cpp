// The window plug-in's queries. Positions and sizes are physical pixels.
#include "shell/app_handle_state.h"
#include "shell/glib_ptr.h"
#include "shell/plugins/window_commands.h"
#include "shell/plugins/window_geometry.h"
#include "shell/window_registry.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace shell::plugins {
namespace {

GdkWindowState gdk_state(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
}

WindowResult available_monitors(const WindowCall& c) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(c.window));
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return list;
}

WindowResult current_monitor(const WindowCall& c) {
    return monitor_json(monitor_of(c.window));
}

WindowResult primary_monitor(const WindowCall& c) {
    return monitor_json(
        gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(c.window))));
}

WindowResult monitor_from_point(const WindowCall& c) {
    const double x = c.args.number("x");
    const double y = c.args.number("y");
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(c.window));
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        const int scale = gdk_monitor_get_scale_factor(monitor);
        GdkRectangle g;
        gdk_monitor_get_geometry(monitor, &g);
        if (x >= g.x * scale && x < (g.x + g.width) * scale && y >= g.y * scale &&
            y < (g.y + g.height) * scale)
            return monitor_json(monitor);
    }
    return nlohmann::json(nullptr);
}

WindowResult cursor_position(const WindowCall& c) {
    auto pointer = pointer_of(c.window);
    if (!pointer) return std::unexpected(std::string("no pointer device"));
    const int scale = scale_of(c.window);
    return position_json(pointer->x * scale, pointer->y * scale);
}

WindowResult get_all_windows(const WindowCall& c) {
    nlohmann::json labels = nlohmann::json::array();
    for (const auto& [label, window] : c.state.windows)
        labels.push_back(label);
    return labels;
}

WindowResult outer_position(const WindowCall& c) {
    const Rect frame = frame_of(c.window);
    const int scale = scale_of(c.window);
    return position_json(frame.x * scale, frame.y * scale);
}

WindowResult inner_position(const WindowCall& c) {
    const Rect client = client_of(c.window);
    const int scale = scale_of(c.window);
    return position_json(client.x * scale, client.y * scale);
}

WindowResult outer_size(const WindowCall& c) {
    const Rect frame = frame_of(c.window);
    const int scale = scale_of(c.window);
    return size_json(frame.width * scale, frame.height * scale);
}

WindowResult inner_size(const WindowCall& c) {
    const Rect client = client_of(c.window);
    const int scale = scale_of(c.window);
    return size_json(client.width * scale, client.height * scale);
}

WindowResult scale_factor(const WindowCall& c) {
    return scale_of(c.window);
}

WindowResult internal_toggle_maximize(const WindowCall& c) {
    if (gtk_window_get_resizable(c.window)) {
        if (gtk_window_is_maximized(c.window))
            gtk_window_unmaximize(c.window);
        else
            gtk_window_maximize(c.window);
    }
    return nlohmann::json(nullptr);
}

WindowResult is_always_on_top(const WindowCall& c) {
    // The window manager reports the state a moment after it was asked for it; what the
    // shell last asked for is the better answer.
    if (gpointer asked = g_object_get_data(G_OBJECT(c.window), "shell-keep-above"))
        return GPOINTER_TO_INT(asked) == 2;
    return (gdk_state(c.window) & GDK_WINDOW_STATE_ABOVE) != 0;
}

WindowResult is_closable(const WindowCall& c) {
    return static_cast<bool>(gtk_window_get_deletable(c.window));
}
WindowResult is_decorated(const WindowCall& c) {
    return static_cast<bool>(gtk_window_get_decorated(c.window));
}
WindowResult is_enabled(const WindowCall& c) {
    return static_cast<bool>(gtk_widget_get_sensitive(GTK_WIDGET(c.window)));
}
WindowResult is_focused(const WindowCall& c) {
    return static_cast<bool>(gtk_window_is_active(c.window));
}
WindowResult is_fullscreen(const WindowCall& c) {
    return (gdk_state(c.window) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}
// GTK has no separate maximize switch: a window can be maximized when it can be resized.
// A window the page made non-resizable stays resizable for GTK until a resize on its way
// has landed (app_handle_windows.cpp); for the page it is fixed already.
bool page_resizable(const WindowCall& c) {
    if (const ShellWindow* window = find_window(c.state, c.window);
        window && window->fix_when_resized)
        return false;
    return gtk_window_get_resizable(c.window);
}
WindowResult is_maximizable(const WindowCall& c) {
    return page_resizable(c);
}
WindowResult is_maximized(const WindowCall& c) {
    return static_cast<bool>(gtk_window_is_maximized(c.window));
}
// Nor a minimize switch: every toplevel can be iconified.
WindowResult is_minimizable(const WindowCall&) {
    return true;
}
WindowResult is_minimized(const WindowCall& c) {
    return (gdk_state(c.window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}
WindowResult is_resizable(const WindowCall& c) {
    return page_resizable(c);
}
WindowResult is_visible(const WindowCall& c) {
    return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(c.window)));
}

WindowResult title(const WindowCall& c) {
    const char* t = gtk_window_get_title(c.window);
    return std::string(t ? t : "");
}

// "dark" when the desktop asks applications for a dark look or its theme is a dark one.
WindowResult theme(const WindowCall& c) {
    GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(c.window));
    gboolean prefer_dark = FALSE;
    char* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &name, nullptr);
    const GUnique<char> owned(name);
    std::string lowered = name ? name : "";
    for (char& ch : lowered)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return std::string(
        prefer_dark || lowered.ends_with("-dark") || lowered.ends_with(":dark") ? "dark" : "light");
}

} // namespace

std::vector<WindowCommandSpec> window_queries() {
    return {
        {"available_monitors", {}, available_monitors},
        {"current_monitor", {}, current_monitor},
        {"cursor_position", {}, cursor_position},
        {"get_all_windows", {}, get_all_windows},
        {"inner_position", {}, inner_position, true},
        {"inner_size", {}, inner_size},
        {"internal_toggle_maximize", {}, internal_toggle_maximize},
        {"is_always_on_top", {}, is_always_on_top},
        {"is_closable", {}, is_closable},
        {"is_decorated", {}, is_decorated},
        {"is_enabled", {}, is_enabled},
        {"is_focused", {}, is_focused},
        {"is_fullscreen", {}, is_fullscreen},
        {"is_maximizable", {}, is_maximizable},
        {"is_maximized", {}, is_maximized},
        {"is_minimizable", {}, is_minimizable},
        {"is_minimized", {}, is_minimized},
        {"is_resizable", {}, is_resizable},
        {"is_visible", {}, is_visible},
        {"monitor_from_point",
         {{"x", ArgType::number}, {"y", ArgType::number}},
         monitor_from_point},
        {"outer_position", {}, outer_position, true},
        {"outer_size", {}, outer_size},
        {"primary_monitor", {}, primary_monitor},
        {"scale_factor", {}, scale_factor},
        {"theme", {}, theme},
        {"title", {}, title},
    };
}

} // namespace shell::plugins
