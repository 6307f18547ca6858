#pragma once
// Opening an address with the user's default application.

#include <expected>
#include <string>
#include <string_view>

namespace varnoth {

// Starts the first desktop opener command that can be started (xdg-open, gio open,
// gnome-open, kde-open), detached, with the address as a plain argument. Success means
// an opener started; whether it managed to open the address is not seen. When none
// starts: the error text of the last attempt.
[[nodiscard]] std::expected<void, std::string> open_with_default_handler(std::string_view address);

} // namespace varnoth
