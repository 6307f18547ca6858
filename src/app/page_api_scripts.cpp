#include "app/page_api_scripts.h"

namespace varnoth {

// The shell's window, app and opener page interfaces are added here as they land.
std::vector<std::string_view> page_api_scripts() { return {}; }

} // namespace varnoth
