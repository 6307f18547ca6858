#pragma once
// The plug-ins' page scripts, embedded at build time from src/shell/js/.

#include <string_view>

namespace shell::scripts {
extern const std::string_view core_api;
extern const std::string_view global_shortcut;
extern const std::string_view opener;
extern const std::string_view link_interception;
} // namespace shell::scripts
