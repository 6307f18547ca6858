#pragma once
// The two plug-ins the program registers: the global-shortcut plug-in with no shortcut
// and no handler, and the opener plug-in with link interception on.

#include "shell/plugin.h"

namespace varnoth {

[[nodiscard]] shell::Plugin global_shortcut_plugin();
[[nodiscard]] shell::Plugin opener_plugin();

} // namespace varnoth
