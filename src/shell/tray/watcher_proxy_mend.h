#pragma once
// A mend for the indicator library's first look at the status-notifier watcher.
//
// The library asks for its session-bus connection (g_bus_get) and watches the watcher's
// name (g_bus_watch_name) at the same time, when the indicator is created. Both answers
// come back through GIO's thread pool, in whichever order its threads finish. When the
// watcher is already on the bus and the name watch answers first, the library makes its
// watcher proxy with the connection it does not have yet (g_dbus_proxy_new on NULL): GIO
// refuses, no proxy is ever made, nothing tries again, and the item never registers.
//
// The library's calls of g_dbus_proxy_new are pointed at a guard that, given no
// connection, passes the session bus (the same connection the library is about to get:
// there is one per process). Every other call is passed through unchanged.

namespace shell {

// Points the loaded library's references to g_dbus_proxy_new (its relocations) at the
// guard. `library` is a handle from dlopen. False when the library has no such reference
// or its table cannot be written; the library is then used as it is.
bool mend_watcher_proxy(void* library);

} // namespace shell
