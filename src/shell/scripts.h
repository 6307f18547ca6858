#pragma once
// The shell's own page scripts, embedded at build time from src/shell/js/.

#include <string_view>

namespace shell::scripts {
extern const std::string_view bridge;
} // namespace shell::scripts
