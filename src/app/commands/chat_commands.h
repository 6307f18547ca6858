#pragma once
#include <vector>

#include "app/commands/command.h"

namespace varnoth {
// chat_push and take_pending_ptt.
[[nodiscard]] std::vector<Command> chat_commands();
} // namespace varnoth
