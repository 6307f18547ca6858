#pragma once
// The shell's own state behind shell::App (shell-internal).

#include "shell/application_builder.h"
#include "shell/core/event_registry.h"
#include "shell/glib_ptr.h"
#include "shell/webkit_ptr.h"
#include "shell/window_registry.h"

#include <atomic>
#include <deque>
#include <gtk/gtk.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <webkit2/webkit2.h>

namespace shell {

class AppState {
public:
    AppContext context;
    std::vector<Plugin> plugins;
    SetupStep setup;
    Dispatcher dispatcher;
    RunEventCallback on_run_event;

    std::string bridge_key;    // per run, 128 random bits as hex
    std::string bridge_script; // bridge.js with the key baked in
    GRef<WebKitWebContext> web_context;
    // When the record makes the identifier the toolkit's application id: every window
    // belongs to it.
    GRef<GtkApplication> toolkit_application;
    std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> windows;
    EventRegistry events;
    GUnique<GMainLoop> loop;
    int exit_status = 0;
    std::optional<StartupFailure> startup_failure; // set when the setup step failed
    std::vector<GRef<GdkPixbuf>> icon_pixbufs;     // keeps the default window icon alive
    // Replies of dropped calls, kept so that those calls never settle (bridge.cpp).
    std::deque<ScriptReplyRef> unanswered;
    size_t dropped_calls = 0; // how many there were, for the log
    // The script context the channel's calls arrive in, kept alive between calls: the
    // engine makes a wrapper for it whenever a call's context is asked for and unmakes it
    // once nobody holds it; kept, a call does neither (bridge.cpp).
    GRef<JSCContext> call_context;
    // A handle with the application's lifetime, for callers that keep a pointer to it.
    App handle{*this};
};

} // namespace shell
