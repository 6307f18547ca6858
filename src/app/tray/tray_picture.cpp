// Which picture the tray shows.
#include "app/tray/tray_picture.h"

namespace varnoth {

std::optional<shell::TrayPicture>
choose_tray_picture(const std::optional<shell::RgbaImage>& window_icon,
                    std::string_view carried_png) {
    if (window_icon)
        if (auto copy = shell::copy_picture(*window_icon)) return copy;
    return shell::decode_png(carried_png);
}

} // namespace varnoth
