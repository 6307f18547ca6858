#include "shell/plugins/window_geometry.h"

namespace shell::plugins {

int scale_of(GtkWindow* window) {
    return gtk_widget_get_scale_factor(GTK_WIDGET(window));
}

Rect frame_of(GtkWindow* window) {
    Rect r;
    // Once the window manager has framed the window, GDK knows the frame; before that the
    // window's own position is all there is. Either way the top-left corner is meant,
    // whatever gravity the window was placed with.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        gdk && gtk_widget_get_realized(GTK_WIDGET(window))) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk, &frame);
        return {frame.x, frame.y, frame.width, frame.height};
    }
    gtk_window_get_position(window, &r.x, &r.y);
    gtk_window_get_size(window, &r.width, &r.height);
    return r;
}

Rect client_of(GtkWindow* window) {
    Rect r;
    gtk_window_get_size(window, &r.width, &r.height);
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        gdk && gtk_widget_get_realized(GTK_WIDGET(window)))
        gdk_window_get_origin(gdk, &r.x, &r.y);
    else
        gtk_window_get_position(window, &r.x, &r.y);
    return r;
}

nlohmann::json position_json(int x, int y) {
    return {{"x", x}, {"y", y}};
}
nlohmann::json size_json(int width, int height) {
    return {{"width", width}, {"height", height}};
}

nlohmann::json monitor_json(GdkMonitor* monitor) {
    if (!monitor) return nullptr;
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry, work;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    const char* model = gdk_monitor_get_model(monitor);
    return {{"name", model ? nlohmann::json(model) : nlohmann::json(nullptr)},
            {"position", position_json(geometry.x * scale, geometry.y * scale)},
            {"size", size_json(geometry.width * scale, geometry.height * scale)},
            {"scaleFactor", scale},
            {"workArea",
             {{"position", position_json(work.x * scale, work.y * scale)},
              {"size", size_json(work.width * scale, work.height * scale)}}}};
}

GdkMonitor* monitor_of(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window)))
        if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk)) return monitor;
    if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
    return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

std::optional<Pointer> pointer_of(GtkWindow* window) {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
    GdkDevice* device = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!device) return std::nullopt;
    Pointer p{device};
    gdk_device_get_position(device, nullptr, &p.x, &p.y);
    if (GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(GTK_WIDGET(window)))) {
        gdk_device_get_state(device, root, nullptr, &p.state);
    }
    return p;
}

} // namespace shell::plugins
