// Preloaded into the client by the tray tests: the indicator library's own request for
// the session bus is answered only once the library has asked for its watcher proxy. GIO
// finishes the two through its thread pool, so under load this order comes by itself now
// and then; here it comes every time. Every other request passes unchanged.
#include <dlfcn.h>
#include <gio/gio.h>
#include <string_view>
#include <vector>

namespace {

struct HeldAnswer {
    GAsyncReadyCallback callback;
    gpointer data;
    GObject* source = nullptr;
    GAsyncResult* result = nullptr;
};

std::vector<HeldAnswer*> held; // GUI thread only, as are both answers
bool watcher_asked = false;

bool from_indicator_library(void* caller) {
    Dl_info info;
    return dladdr(caller, &info) && info.dli_fname &&
           std::string_view(info.dli_fname).find("appindicator") != std::string_view::npos;
}

gboolean deliver(gpointer data) {
    auto* answer = static_cast<HeldAnswer*>(data);
    answer->callback(answer->source, answer->result, answer->data);
    if (answer->source) g_object_unref(answer->source);
    g_object_unref(answer->result);
    delete answer;
    return G_SOURCE_REMOVE;
}

void on_bus(GObject* source, GAsyncResult* result, gpointer data) {
    auto* answer = static_cast<HeldAnswer*>(data);
    answer->source = source ? G_OBJECT(g_object_ref(source)) : nullptr;
    answer->result = G_ASYNC_RESULT(g_object_ref(result));
    if (watcher_asked)
        deliver(answer);
    else
        held.push_back(answer);
}

} // namespace

extern "C" void g_bus_get(GBusType type, GCancellable* cancellable, GAsyncReadyCallback callback,
                          gpointer data) {
    using Get = void (*)(GBusType, GCancellable*, GAsyncReadyCallback, gpointer);
    static const Get real_get = reinterpret_cast<Get>(dlsym(RTLD_NEXT, "g_bus_get"));
    if (!from_indicator_library(__builtin_return_address(0)))
        return real_get(type, cancellable, callback, data);
    real_get(type, cancellable, on_bus, new HeldAnswer{callback, data});
}

extern "C" void g_dbus_proxy_new(GDBusConnection* connection, GDBusProxyFlags flags,
                                 GDBusInterfaceInfo* info, const gchar* name,
                                 const gchar* object_path, const gchar* interface_name,
                                 GCancellable* cancellable, GAsyncReadyCallback callback,
                                 gpointer data) {
    using New = void (*)(GDBusConnection*, GDBusProxyFlags, GDBusInterfaceInfo*, const gchar*,
                         const gchar*, const gchar*, GCancellable*, GAsyncReadyCallback, gpointer);
    static const New real_new = reinterpret_cast<New>(dlsym(RTLD_NEXT, "g_dbus_proxy_new"));
    real_new(connection, flags, info, name, object_path, interface_name, cancellable, callback,
             data);
    if (g_strcmp0(name, "org.kde.StatusNotifierWatcher") != 0 || watcher_asked) return;
    // Answered from the main loop, after the library's name-watch callback has returned.
    watcher_asked = true;
    for (HeldAnswer* answer : held)
        g_idle_add(deliver, answer);
    held.clear();
}
