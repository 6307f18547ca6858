#pragma once
// The program's page commands as data.

#include <span>
#include <string_view>

#include "app/commands/command.h"

namespace varnoth {

[[nodiscard]] std::span<const Command> command_table();
[[nodiscard]] const Command* find_command(std::string_view name);

} // namespace varnoth
