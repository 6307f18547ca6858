#pragma once
#include "app/commands/command.h"

#include <vector>

namespace varnoth {
// save_theme and load_theme.
[[nodiscard]] std::vector<Command> theme_commands();
} // namespace varnoth
