#pragma once
// Building and running the application: plug-ins, the setup step, the command
// dispatcher and the run-event callback, then the GTK event loop.

#include "shell/app_definition.h"
#include "shell/app_handle.h"
#include "shell/plugin.h"
#include "shell/reply.h"
#include "shell/startup_failure.h"

#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace shell {

// One accepted page call that is not a plug-in command.
struct Invocation {
    std::string name;
    nlohmann::json args;        // the call's argument object (null for a bytes payload)
    bool bytes_payload = false; // the page sent raw bytes instead of an object
    std::string window_label;
    App app;
    Reply reply;
};

// Answers true when it took the call (it then owns `invocation.reply`), false when the
// name is none of its commands: the shell then answers "Command {} not found".
using Dispatcher = std::function<bool(Invocation& invocation)>;
using SetupStep = std::function<std::expected<void, SetupError>(App&)>;

enum class RunEvent { ready, exit_requested, exit };
using RunEventCallback = std::function<void(App&, RunEvent)>;

// How a run ended: the status the application exited with, or a start-up failure.
using RunOutcome = std::expected<int, StartupFailure>;

struct BuildError {
    enum class Kind { toolkit, other } kind;
    std::string message;
};

class Application {
public:
    explicit Application(std::unique_ptr<AppState> state);
    Application(Application&&) noexcept;
    ~Application();

    // Runs the event loop until an exit is requested, releases the windows and gives the
    // requested status; a setup step that fails gives its failure. Called once: what the
    // application holds is never destroyed, since tasks still running while the process
    // exits reach it.
    [[nodiscard]] RunOutcome run(RunEventCallback on_event);
    [[nodiscard]] App handle();

private:
    std::unique_ptr<AppState> m_state;
};

class Builder {
public:
    Builder();
    Builder& plugin(Plugin plugin);
    Builder& setup(SetupStep step);
    Builder& invoke_handler(Dispatcher dispatcher);
    // Run by build once GTK has started, before the web context is made: for work that
    // goes on beside the web context's creation.
    Builder& on_toolkit_started(std::function<void()> step);
    // Initialises GTK, creates the web context and the local origin, and initialises the
    // plug-ins.
    [[nodiscard]] std::expected<Application, BuildError> build(AppContext context);

private:
    std::vector<Plugin> m_plugins;
    SetupStep m_setup;
    Dispatcher m_dispatcher;
    std::function<void()> m_on_toolkit_started;
};

// The process's one exit point, for main to return: writes a start-up failure's message
// on standard error and gives kStartupFailureStatus, or gives the status run ended with.
[[nodiscard]] int report_exit(const RunOutcome& outcome);

// The page address of one of the application's own pages ("/widget.html") on the local
// origin.
[[nodiscard]] std::string local_url(std::string_view path);
// The address of one of the application's own pages as the record places them: on the
// local origin when the front end is a folder, else resolved against the front end's URL.
[[nodiscard]] std::string own_page_url(const AppRecord& record, std::string_view path);
// The scheme of the local origin.
inline constexpr const char* kLocalScheme = "app";

} // namespace shell
