#pragma once
// Application events: the event plug-in's commands and delivery to the pages
// (shell-internal).

#include <string>

#include <nlohmann/json.hpp>

#include "shell/reply.h"

namespace shell {

class AppState;

// "listen", "unlisten", "emit", "emit_to" of the event plug-in.
void handle_event_command(AppState& state, const std::string& command, const nlohmann::json& args,
                          const std::string& window_label, Reply reply);

} // namespace shell
