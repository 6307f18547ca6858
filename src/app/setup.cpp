// The setup step, run once when the event loop is ready.
#include "app/setup.h"

#include "app/desk_window.h"

namespace varnoth {

std::expected<void, std::string> setup_app(shell::App& app) {
    if (auto desk = create_desk_window(app); !desk) return desk;
    return {};
}

} // namespace varnoth
