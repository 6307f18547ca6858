#pragma once
// The local origin: the application's own pages served from constant data
// (shell-internal).

#include <webkit2/webkit2.h>

namespace shell {

class AppState;

void register_local_scheme(AppState& state, WebKitWebContext* context);

} // namespace shell
