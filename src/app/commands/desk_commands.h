#pragma once
#include "app/commands/command.h"

#include <vector>

namespace varnoth {
// open_desk_route and open_external.
[[nodiscard]] std::vector<Command> desk_commands();
} // namespace varnoth
