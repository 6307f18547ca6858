#pragma once
// The four window-control page commands: list the other applications' windows, report
// the one in front, activate one, place one. All run on the GUI thread and block it for
// their display round trips; window control itself lives in osctl.

#include "app/commands/command.h"
#include "osctl/osctl.h"

#include <string>
#include <vector>

namespace varnoth {

// os_list_windows, os_front_window, os_focus_window, os_place_window.
[[nodiscard]] std::vector<Command> window_control_commands();

// The JSON texts the pages get: compact, keys in field order (app, title[, url,
// restored]), only the characters JSON requires escaped.
[[nodiscard]] std::string window_infos_json(const std::vector<osctl::WindowInfo>& windows);
[[nodiscard]] std::string front_info_json(const osctl::FrontInfo& front);

} // namespace varnoth
