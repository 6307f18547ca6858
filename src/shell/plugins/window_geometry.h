#pragma once
// Positions, sizes and monitors of the shell's windows as the window plug-in reports
// them. GTK works in logical pixels; the queries answer physical ones (logical × the
// window's scale factor), as pages expect from them.

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace shell::plugins {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

[[nodiscard]] int scale_of(GtkWindow* window);
// The frame's rectangle on the screen (decorations included), logical pixels.
[[nodiscard]] Rect frame_of(GtkWindow* window);
// The client area's rectangle on the screen, logical pixels.
[[nodiscard]] Rect client_of(GtkWindow* window);

[[nodiscard]] nlohmann::json position_json(int x, int y);
[[nodiscard]] nlohmann::json size_json(int width, int height);
// {name, position, size, scaleFactor, workArea: {position, size}}, physical pixels.
[[nodiscard]] nlohmann::json monitor_json(GdkMonitor* monitor);
[[nodiscard]] GdkMonitor* monitor_of(GtkWindow* window);

// The seat's pointer and where it is on the screen, logical pixels.
struct Pointer {
    GdkDevice* device = nullptr;
    int x = 0, y = 0;
    GdkModifierType state{};
};
[[nodiscard]] std::optional<Pointer> pointer_of(GtkWindow* window);

} // namespace shell::plugins
