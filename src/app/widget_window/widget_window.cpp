// The assistant widget window.
#include "app/widget_window/widget_window.h"

#include <memory>
#include <utility>

namespace varnoth {

shell::WindowOptions widget_window_options() {
    shell::WindowOptions options;
    options.label = kWidgetLabel;
    options.url = "/widget.html";
    options.title = kWidgetWindowTitle;
    options.width = kWidgetClosedSize;
    options.height = kWidgetClosedSize;
    options.placement.kind = shell::Placement::Kind::bottom_left_of_work_area;
    options.placement.margin = kWidgetMargin;
    // The page makes the window resizable while its chat is open.
    options.resizable = shell::Resizable::no;
    // The page draws a round launcher through which what lies behind shows.
    options.decorations = shell::Decorations::hidden;
    options.transparency = shell::Transparency::transparent;
    options.stacking = shell::Stacking::above;
    options.taskbar = shell::TaskbarEntry::skipped;
    // Shown once the page is there, so that no empty frame flashes first.
    options.visibility = shell::Visibility::hidden;
    return options;
}

shell::Host::Status create_widget_window(shell::Host& host, std::function<void()> on_first_load) {
    if (auto created = host.create_window(widget_window_options()); !created) return created;
    auto pending = std::make_shared<std::function<void()>>(std::move(on_first_load));
    host.on_page_loaded(kWidgetLabel, [pending]() {
        if (!*pending) return;
        auto handler = std::exchange(*pending, nullptr);
        handler();
    });
    return {};
}

} // namespace varnoth
