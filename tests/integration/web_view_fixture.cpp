// The web-view test fixture: the tests run inside the application's setup step, so the
// shell's event loop, bridge and plug-ins are those of a real run.
#include "web_view_fixture.h"

#include "shell/app_handle_state.h"
#include "shell/window_registry.h"

#include <cstdio>
#include <cstring>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace webview_test {
namespace {

shell::App* g_app = nullptr;

} // namespace

shell::App& app() {
    return *g_app;
}

int run_all_tests(int argc, char** argv, shell::Builder builder, shell::AppContext context) {
    AppParts parts{std::move(builder), std::move(context)};
    return run_all_tests(argc, argv, [&parts](std::string_view) { return std::move(parts); });
}

int run_all_tests(int argc, char** argv, const std::function<AppParts(std::string_view)>& make) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing needs no display and no application.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    const std::string filter = GTEST_FLAG_GET(filter);
    auto [builder, context] = make(filter);
    builder.setup([](shell::App& running) -> std::expected<void, std::string> {
        g_app = running.lasting();
        // The loop quits once this step has returned; the run then closes what is left
        // and gives the status.
        g_app->exit(RUN_ALL_TESTS());
        return {};
    });
    auto application = builder.build(std::move(context));
    if (!application) {
        std::fprintf(stderr, "build: %s\n", application.error().message.c_str());
        return 1;
    }
    return shell::report_exit(application->run([](shell::App&, shell::RunEvent) {}));
}

PageServer::PageServer(const char* page, std::vector<Route> others)
    : m_server(soup_server_new(nullptr, nullptr)), m_page(page), m_others(std::move(others)) {
    GError* error = nullptr;
    if (!soup_server_listen_local(m_server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        std::fprintf(stderr, "listen: %s\n", error->message);
        g_error_free(error);
        std::abort();
    }
    GSList* uris = soup_server_get_uris(m_server);
    m_origin =
        "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data))) + "/";
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    soup_server_add_handler(
        m_server, nullptr,
        [](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
            static_cast<PageServer*>(data)->answer(message, path);
        },
        this, nullptr);
}

void PageServer::answer(SoupServerMessage* message, std::string_view path) {
    if (path == "/report") {
        GBytes* bytes = soup_message_body_flatten(soup_server_message_get_request_body(message));
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        m_reports.push_back(nlohmann::json::parse(std::string(data, size), nullptr, false));
        g_bytes_unref(bytes);
        soup_server_message_set_status(message, 204, nullptr);
        return;
    }
    const char* page = m_page;
    for (const Route& route : m_others)
        if (path == route.path) page = route.page;
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, page,
                                     std::strlen(page));
}

PageServer::~PageServer() {
    g_object_unref(m_server);
}

struct ScriptRun {
    bool done = false;
    std::optional<nlohmann::json> value;
    std::string error;
    GCancellable* cancellable = g_cancellable_new();
    ~ScriptRun() { g_object_unref(cancellable); }
};

bool WebViewTest::wait_until(const std::function<bool()>& done, std::string_view what,
                             std::chrono::milliseconds limit) {
    bool timed_out = false;
    const guint timer = g_timeout_add(
        static_cast<guint>(limit.count()),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timed_out);
    while (!done() && !timed_out)
        g_main_context_iteration(nullptr, TRUE);
    if (!timed_out) g_source_remove(timer);
    if (done()) return true;
    ADD_FAILURE() << "timed out after " << limit.count() << " ms waiting for " << what;
    return false;
}

bool WebViewTest::open_window(const std::string& label, const std::string& url) {
    shell::WindowOptions options;
    options.label = label;
    options.url = url;
    options.title = label;
    options.width = 300;
    options.height = 200;
    return open_window(options);
}

bool WebViewTest::open_window(const shell::WindowOptions& options) {
    auto made = app().create_window(options);
    if (!made) {
        ADD_FAILURE() << "window " << options.label << ": " << made.error();
        return false;
    }
    auto opened = std::make_unique<Opened>();
    opened->label = options.label;
    opened->loaded = std::make_shared<bool>(false);
    shell::ShellWindow* window = shell::find_window(app().state(), options.label);
    opened->window = window->window;
    opened->view = window->view;
    g_object_add_weak_pointer(G_OBJECT(window->window), &opened->window);
    g_object_add_weak_pointer(G_OBJECT(window->view), &opened->view);
    // Registered before the loop runs again: the load cannot finish unseen.
    app().on_page_loaded(options.label, [loaded = opened->loaded] { *loaded = true; });
    m_opened.push_back(std::move(opened));
    return wait_until_loaded(options.label);
}

bool WebViewTest::wait_until_loaded(std::string_view label, std::chrono::milliseconds limit) {
    for (auto& opened : m_opened)
        if (opened->label == label) {
            auto loaded = opened->loaded;
            return wait_until([loaded] { return *loaded; },
                              "the page of " + std::string(label) + " to load", limit);
        }
    ADD_FAILURE() << "no window " << label << " was opened by this test";
    return false;
}

std::shared_ptr<ScriptRun> WebViewTest::start_script(std::string_view label,
                                                     std::string_view body) {
    auto run = std::make_shared<ScriptRun>();
    m_scripts.push_back(run);
    shell::ShellWindow* window = shell::find_window(app().state(), label);
    if (!window) {
        run->done = true;
        run->error = "no window " + std::string(label);
        return run;
    }
    // The callback holds the run: a test that stopped waiting leaves it a live target.
    webkit_web_view_call_async_javascript_function(
        window->view, body.data(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr,
        run->cancellable,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<ScriptRun>> held(
                static_cast<std::shared_ptr<ScriptRun>*>(data));
            ScriptRun& run = **held;
            run.done = true;
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(view), result, &error);
            if (!value) {
                run.error = error ? error->message : "no value";
                if (error) g_error_free(error);
                return;
            }
            char* text = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
            run.value = text ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
            g_free(text);
            g_object_unref(value);
        },
        new std::shared_ptr<ScriptRun>(run));
    return run;
}

std::optional<nlohmann::json> WebViewTest::wait_for(const std::shared_ptr<ScriptRun>& run,
                                                    std::chrono::milliseconds limit) {
    if (!wait_until([&run] { return run->done; }, "a script to finish", limit)) return {};
    if (!run->error.empty()) {
        ADD_FAILURE() << "the script failed: " << run->error;
        return {};
    }
    return run->value;
}

bool WebViewTest::run_program(std::vector<std::string> args, std::chrono::milliseconds limit) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    GPid pid;
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                       nullptr, &pid, &error)) {
        ADD_FAILURE() << args[0] << ": " << error->message;
        g_error_free(error);
        return false;
    }
    // Shared with the child watch, which may outlive a wait that gave up.
    auto status = std::make_shared<std::optional<int>>();
    g_child_watch_add_full(
        G_PRIORITY_DEFAULT, pid,
        [](GPid child, gint wait_status, gpointer data) {
            g_spawn_close_pid(child);
            **static_cast<std::shared_ptr<std::optional<int>>*>(data) = wait_status;
        },
        new std::shared_ptr<std::optional<int>>(status),
        [](gpointer data) { delete static_cast<std::shared_ptr<std::optional<int>>*>(data); });
    if (!wait_until([&status] { return status->has_value(); }, args[0] + " to end", limit))
        return false;
    GError* failed = nullptr;
    if (!g_spawn_check_wait_status(**status, &failed)) {
        ADD_FAILURE() << args[0] << ": " << failed->message;
        g_error_free(failed);
        return false;
    }
    return true;
}

void WebViewTest::TearDown() {
    // A script still running holds its view: stop it first.
    for (auto& run : m_scripts)
        if (!run->done) g_cancellable_cancel(run->cancellable);
    wait_until(
        [this] {
            for (auto& run : m_scripts)
                if (!run->done) return false;
            return true;
        },
        "the scripts to be cancelled", 5s);
    for (auto& opened : m_opened)
        if (shell::ShellWindow* window = shell::find_window(app().state(), opened->label))
            gtk_widget_destroy(GTK_WIDGET(window->window));
    for (auto& opened : m_opened) {
        const std::string& label = opened->label;
        EXPECT_FALSE(app().has_window(label)) << "the shell still lists " << label;
        Opened* o = opened.get();
        wait_until([o] { return !o->window && !o->view; },
                   "the window and web view of " + label + " to be released", 5s);
        if (o->window) g_object_remove_weak_pointer(G_OBJECT(o->window), &o->window);
        if (o->view) g_object_remove_weak_pointer(G_OBJECT(o->view), &o->view);
    }
    m_opened.clear();
    m_scripts.clear();
}

} // namespace webview_test
