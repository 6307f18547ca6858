// Building the application from its context and running the GTK event loop.
#include "shell/application_builder.h"

#include "common/guarded.h"
#include "shell/app_handle_state.h"
#include "shell/local_scheme.h"
#include "shell/main_thread.h"
#include "shell/main_thread_internal.h"
#include "shell/plugins/plugin_coverage.h"
#include "shell/plugins/plugins.h"
#include "shell/scripts.h"
#include "shell/startup_marks.h"

#include <cstdio>
#include <cstdlib>
#include <sys/random.h>

namespace shell {
namespace {

std::string random_key() {
    unsigned char bytes[16];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::fputs("unable to read random bytes for the bridge key\n", stderr);
        std::abort();
    }
    static const char* hex = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        key.push_back(hex[b >> 4]);
        key.push_back(hex[b & 15]);
    }
    return key;
}

std::string with_key(std::string_view script, const std::string& key) {
    std::string text(script);
    const std::string mark = "{{bridge-key}}";
    if (auto p = text.find(mark); p != std::string::npos) text.replace(p, mark.size(), key);
    return text;
}

// Releases what the shell holds for the application and its windows.
void clean_up(AppState& state) {
    std::vector<GtkWidget*> windows;
    for (auto& [label, window] : state.windows)
        windows.push_back(GTK_WIDGET(window->window));
    for (GtkWidget* w : windows)
        gtk_widget_destroy(w);
}

// Ends the loop because start-up failed; the run gives the failure.
void end_startup(AppState& state, StartupFailure failure) {
    state.startup_failure = std::move(failure);
    g_main_loop_quit(state.loop.get());
}

void start(AppState& state) {
    startup_mark("loop-ready");
    App app(state);
    // The record lists the windows the shell creates itself; this application has none,
    // so the setup step makes them.
    if (state.setup) {
        auto result = state.setup(app);
        if (!result) {
            end_startup(state, std::move(result.error().failure));
            return;
        }
        startup_mark("setup-done");
    }
    if (state.on_run_event) state.on_run_event(app, RunEvent::ready);
}

gboolean on_loop_ready(gpointer data) {
    auto& state = *static_cast<AppState*>(data);
    // A setup that throws fails start-up without a message of its own: the guard has
    // written its line.
    common::guarded(
        "application setup", [&] { start(state); }, [&] { end_startup(state, StartupFailure{}); });
    return G_SOURCE_REMOVE;
}

} // namespace

std::string local_url(std::string_view path) {
    return std::string(kLocalScheme) + "://localhost" + (path.starts_with("/") ? "" : "/") +
           std::string(path);
}

std::string own_page_url(const AppRecord& record, std::string_view path) {
    const GUnique<char> scheme(g_uri_parse_scheme(record.frontend_dist.c_str()));
    if (!scheme) return local_url(path);
    const std::string relative(path);
    const GUnique<char> resolved(g_uri_resolve_relative(
        record.frontend_dist.c_str(), relative.c_str(), G_URI_FLAGS_NONE, nullptr));
    return resolved ? resolved.get() : record.frontend_dist + relative;
}

Builder::Builder() = default;

Builder& Builder::plugin(Plugin plugin) {
    m_plugins.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::setup(SetupStep step) {
    m_setup = std::move(step);
    return *this;
}

Builder& Builder::invoke_handler(Dispatcher dispatcher) {
    m_dispatcher = std::move(dispatcher);
    return *this;
}

Builder& Builder::on_toolkit_started(std::function<void()> step) {
    m_on_toolkit_started = std::move(step);
    return *this;
}

std::expected<Application, BuildError> Builder::build(AppContext context) {
    // The windows are known as the program's by their WM_CLASS, which GTK would otherwise
    // take from argv[0]: started through a link or a renamed file, they would pass for
    // another application's. Both parts carry the package name: the instance part comes
    // from the program name, set before GTK starts; the class part is set once it has
    // started, since its start-up replaces any class set before with the capitalised
    // program name.
    if (!context.package.package_name.empty()) g_set_prgname(context.package.package_name.c_str());
    // The plug-ins belong to the access rules they answer: a grant that nothing carries
    // out is a fault of the build, found before any window opens.
    std::vector<Plugin> plugins = core_plugins();
    for (auto& plugin : m_plugins)
        plugins.push_back(std::move(plugin));
    if (context.access) {
        const std::vector<std::string_view> granted = context.access->granted_keys();
        if (auto covered = check_plugin_coverage(plugins, granted); !covered)
            return std::unexpected(BuildError{BuildError::Kind::other, std::move(covered.error())});
    }
    GErrorOut error;
    if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, error.out()))
        return std::unexpected(
            BuildError{BuildError::Kind::toolkit, error ? error.message() : "cannot open display"});
    if (!context.package.package_name.empty())
        gdk_set_program_class(context.package.package_name.c_str());
    mark_main_thread();
    startup_mark("toolkit");
    if (m_on_toolkit_started) m_on_toolkit_started();
    GRef<GtkApplication> toolkit_application;
    if (context.record.toolkit_app_id) {
        // Only so that the toolkit and the desktop know the program by its identifier: the
        // shell runs its own loop, and each instance stays on its own.
        if (!g_application_id_is_valid(context.record.identifier.c_str()))
            return std::unexpected(BuildError{
                BuildError::Kind::other, "not an application id: " + context.record.identifier});
        toolkit_application = GRef<GtkApplication>::adopt(
            gtk_application_new(context.record.identifier.c_str(), G_APPLICATION_NON_UNIQUE));
        GErrorOut registered;
        if (!g_application_register(G_APPLICATION(toolkit_application.get()), nullptr,
                                    registered.out()))
            return std::unexpected(BuildError{
                BuildError::Kind::toolkit,
                registered ? registered.message() : "the toolkit application did not register"});
    }

    auto state = std::make_unique<AppState>();
    state->context = std::move(context);
    state->toolkit_application = std::move(toolkit_application);
    // The core plug-ins belong to every application; the program's own come after them.
    state->plugins = std::move(plugins);
    state->setup = std::move(m_setup);
    state->dispatcher = std::move(m_dispatcher);
    state->bridge_key = random_key();
    state->bridge_script = with_key(scripts::bridge, state->bridge_key);

    state->web_context = GRef<WebKitWebContext>::adopt(webkit_web_context_new());
    register_local_scheme(*state, state->web_context.get());
    startup_mark("web-context");

    if (const auto& icon = state->context.default_window_icon; icon && icon->pixels) {
        // Refers to the constant pixels; nothing is copied.
        GdkPixbuf* pixbuf =
            gdk_pixbuf_new_from_data(icon->pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                     icon->height, icon->width * 4, nullptr, nullptr);
        state->icon_pixbufs.push_back(GRef<GdkPixbuf>::adopt(pixbuf));
    }
    return Application(std::move(state));
}

Application::Application(std::unique_ptr<AppState> state) : m_state(std::move(state)) {}
Application::Application(Application&&) noexcept = default;
Application::~Application() = default;

App Application::handle() {
    return App(*m_state);
}

RunOutcome Application::run(RunEventCallback on_event) {
    // Never destroyed: a task still running while the process exits holds the
    // application's handle, and exit does not wait for it.
    AppState& state = *m_state.release();
    state.on_run_event = std::move(on_event);
    state.loop.reset(g_main_loop_new(nullptr, FALSE));
    g_idle_add_full(G_PRIORITY_HIGH, on_loop_ready, &state, nullptr);
    set_loop_running(true);
    g_main_loop_run(state.loop.get());
    set_loop_running(false);
    if (state.startup_failure) return std::unexpected(std::move(*state.startup_failure));
    App app(state);
    if (state.on_run_event) state.on_run_event(app, RunEvent::exit);
    clean_up(state);
    return state.exit_status;
}

int report_exit(const RunOutcome& outcome) {
    if (!outcome && !outcome.error().message.empty())
        std::fprintf(stderr, "%s\n", outcome.error().message.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    return outcome ? *outcome : kStartupFailureStatus;
}

App::Status App::post(std::function<void()> work) {
    return post_to_main(std::move(work));
}

void App::exit(int status) {
    AppState& state = *m_state;
    state.exit_status = status;
    if (state.on_run_event) state.on_run_event(*this, RunEvent::exit_requested); // never refuses
    // After the loop has ended (during the exit event or the windows' release) the status
    // is only recorded: the run gives it once it is done.
    if (state.loop && g_main_loop_is_running(state.loop.get())) g_main_loop_quit(state.loop.get());
}

} // namespace shell
