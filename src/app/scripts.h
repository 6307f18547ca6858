#pragma once
// The product's own page scripts, embedded at build time from src/app/js/.

#include <string_view>

namespace varnoth::scripts {
extern const std::string_view desk_init;
} // namespace varnoth::scripts
