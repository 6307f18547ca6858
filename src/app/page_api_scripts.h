#pragma once
// The page-side API scripts the shell installs in every page: the shell's own page API,
// then the global-shortcut and opener plug-ins' page interfaces.

#include <string_view>
#include <vector>

namespace varnoth {

[[nodiscard]] std::vector<std::string_view> page_api_scripts();

} // namespace varnoth
