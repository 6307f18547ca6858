// Start-up and shut-down. Every start-up failure is handed, as a value, to the one exit
// point, which writes its message on standard error and ends with status 101.
#include "app/run.h"

#include "app/app_context.h"
#include "app/commands/dispatcher.h"
#include "app/plugins.h"
#include "app/setup.h"
#include "common/guarded.h"
#include "embedded_assets.h"
#include "shell/application_builder.h"
#include "shell/startup_marks.h"
#include "shell/tray/indicator_library.h"

#include <cstring>
#include <expected>
#include <malloc.h>
#include <optional>
#include <pthread.h>

namespace varnoth {
namespace {

constexpr size_t kStartupStackSize = 8 * 1024 * 1024;
// The start-up thread's name, part of its failure message (32 characters).
constexpr const char* kStartupThreadName = "generate app context from config";

struct StartupJob {
    shell::EmbeddedPages pages;
    std::optional<std::expected<shell::AppContext, std::string>> result;
};

// The start-up thread's routine: a context that cannot be made for an exception has no
// result, and start-up fails as for any other reason.
void* build_context(void* data) {
    auto* job = static_cast<StartupJob*>(data);
    common::guarded("generating the application context",
                    [job] { job->result = make_app_context(job->pages); });
    return nullptr;
}

std::expected<shell::AppContext, shell::StartupFailure> context_from_startup_thread() {
    StartupJob job{generated::embedded_pages(), std::nullopt};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStartupStackSize);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, build_context, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return std::unexpected(shell::StartupFailure{
            "unable to create thread with 8MiB stack: " + std::string(std::strerror(rc)) +
            " (os error " + std::to_string(rc) + ")"});
    pthread_join(thread, nullptr);
    if (!job.result || !*job.result) {
        const std::string reason = job.result ? job.result->error() : "no result";
        return std::unexpected(shell::StartupFailure{
            "thread '" + std::string(kStartupThreadName) + "' failed: " + reason +
            "\nthe generated application context broke down while it was being created"});
    }
    return std::move(**job.result);
}

shell::RunOutcome start_and_run() {
    shell::Builder builder;
    builder.plugin(global_shortcut_plugin());
    builder.plugin(opener_plugin());
    builder.setup(setup_app);
    builder.invoke_handler(dispatch_command);
    // The tray is made in the setup step, but its library can load meanwhile: beside the
    // web context's creation. Not before GTK has started: GTK's start loads the GL
    // libraries, and two threads loading libraries take turns.
    builder.on_toolkit_started([] { shell::start_loading_indicator_library(); });

    auto context = context_from_startup_thread();
    if (!context) return std::unexpected(std::move(context.error()));
    shell::startup_mark("context");

    auto application = builder.build(std::move(*context));
    if (!application) {
        if (application.error().kind == shell::BuildError::Kind::toolkit)
            return std::unexpected(shell::StartupFailure{"Failed to initialize gtk backend!: " +
                                                         application.error().message});
        return std::unexpected(shell::StartupFailure{"error while building the application: " +
                                                     application.error().message});
    }
    return application->run([](shell::App&, shell::RunEvent event) {
        // An exit request is never refused. Once set up, the heap gives back what start-up
        // freed: the start-up threads' arenas and the context's construction.
        if (event == shell::RunEvent::ready) malloc_trim(0);
    });
}

} // namespace

int run() {
    shell::startup_mark("main");
    return shell::report_exit(start_and_run());
}

} // namespace varnoth
