// The desktop opener commands, in the order they are tried.
#include "app/external/desktop_opener.h"

#include "app/external/detached_spawn.h"

#include <vector>

namespace varnoth {
namespace {

std::vector<std::vector<std::string>> opener_commands(std::string_view address) {
    const std::string text(address);
    // xdg-open would read an address beginning with "-" as an option.
    const std::string for_xdg_open = text.starts_with('-') ? "./" + text : text;
    return {
        {"xdg-open", for_xdg_open},
        {"gio", "open", text},
        {"gnome-open", text},
        {"kde-open", "--", text},
    };
}

} // namespace

std::expected<void, std::string> open_with_default_handler(std::string_view address) {
    std::expected<void, std::string> attempt;
    for (const auto& command : opener_commands(address)) {
        attempt = spawn_detached(command);
        if (attempt) return attempt;
    }
    return attempt;
}

} // namespace varnoth
