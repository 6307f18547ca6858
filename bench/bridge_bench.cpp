// Round trips through the page bridge, against the floor of a bare script-message echo in
// a minimal WebKitGTK window. Run under scripts/with-display:
//   bridge_bench            the shell's bridge calling close_popover
//   bridge_bench --floor    a bare message handler that answers at once
//   bridge_bench --wrapped  the bare handler, with the page-side work of the bridge (the
//                           keyed call text, a string answer parsed in the page): what the
//                           bridge costs beyond the floor in the web process alone
// Prints the median and p99 of sequential round trips (five rounds of 2,000, the round with
// the lowest median; timed on the native side as the gap between consecutive arrivals,
// since the page's clock moves in 1 ms steps), the
// calls/s with 100 in flight (the fastest of five rounds), how much the UI process's private
// memory grows over 100,000 calls (the lowest of the samples taken every 10 ms during
// them against the lowest during the 100,000 before), and the CPU time a call costs the
// GUI thread and the web process's main thread over those 200,000 calls (the scheduler's
// own account).
#include "app/commands/dispatcher.h"
#include "memory_sampler.h"
#include "shell/application_builder.h"
#include "shell/core/access.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <webkit2/webkit2.h>

namespace {

bool g_floor = false;
bool g_wrapped = false;
// Monotonic times in microseconds, pushed by whichever handler is active while g_recording is set.
// In the sequential phase the page awaits each answer before it calls again, so the difference of
// two neighbours is one full round trip.
std::vector<gint64> g_arrivals;
std::string g_origin;
// Ends the main loop of the mode in use. It has to be set before the page's last report comes in,
// since on_report calls it without a check.
std::function<void()> g_quit;

const char* kPage = R"(<!DOCTYPE html><html><body><script>
var floor = location.hash === '#floor';
var wrapped = location.hash === '#wrapped';
var KEY = '0123456789abcdef0123456789abcdef';
function unpack(text) { if (text[0] === '!') throw JSON.parse(text.slice(1)); return JSON.parse(text); }
function call() {
  if (floor) return window.webkit.messageHandlers.bench.postMessage('{"c":"close_popover","a":{}}');
  if (wrapped) return window.webkit.messageHandlers.bench.postMessage('{"k":"' + KEY + '","c":' + JSON.stringify(String('close_popover')) + ',"b":false,"a":{}}').then(unpack);
  return window.__NATIVE__.commands.invoke('close_popover');
}
function report(v) { return fetch('/report', {method: 'POST', body: JSON.stringify(v)}); }
async function sequential(n) { for (var i = 0; i < n; i++) await call(); }
async function inFlight(total, width) {
  var started = 0;
  async function lane() { while (started < total) { started++; await call(); } }
  var lanes = []; for (var i = 0; i < width; i++) lanes.push(lane());
  await Promise.all(lanes);
}
(async function () {
  await sequential(200);                        // warm-up
  // Five rounds, the one with the lowest median reported, for the reason the throughput
  // rounds below give.
  for (var q = 0; q < 5; q++) {
    await report({phase: 'sequential-start'});
    await sequential(2000);
    await report({phase: 'sequential-end'});
  }
  // Five rounds, reported as the fastest: one round lasts a fraction of a second, and the
  // host here slows for seconds at a time (three rounds in a row at half speed, the bare
  // echo's as often as the bridge's); a slowdown never makes a round faster.
  var rounds = [];
  for (var r = 0; r < 5; r++) { var t0 = Date.now(); await inFlight(10000, 100); rounds.push(Date.now() - t0); }
  rounds.sort(function (a, b) { return a - b; });
  await report({phase: 'throughput', ms: rounds[0]});
  // Memory is sampled every 10 ms over 200,000 calls, told apart by the block of 10,000
  // they fall in: a collected heap rises and falls by megabytes between collections, so
  // what the calls keep is how far the lowest sample of the second 100,000 lies above the
  // lowest of the first.
  await report({phase: 'memory-before'});
  for (var m = 0; m < 20; m++) { await inFlight(10000, 100); await report({phase: 'memory-sample'}); }
  await report({phase: 'memory-after'});
})();
</script></body></html>)";

// The UI process's own memory: its private pages (clean and dirty). Unlike PSS it does
// not move when other programs on the machine map or unmap the same libraries.
long private_kib() {
    std::ifstream in("/proc/self/smaps_rollup");
    std::string key;
    long total = 0;
    while (in >> key) {
        if (key == "Private_Clean:" || key == "Private_Dirty:") {
            long value = 0;
            in >> value;
            total += value;
        }
        in.ignore(1 << 12, '\n');
    }
    return total;
}

bool g_recording = false;

// One round of sequential calls.
struct RoundTrips {
    size_t calls = 0;
    double median = 0;
    double p99 = 0;
};
// The UI process's private memory over the memory phase, by the block of 10,000 calls.
MemorySampler<long> g_memory(private_kib);

// The lowest private memory sampled in the blocks [first, last), or -1 when none was.
long lowest_sample(int first, int last) {
    const auto kib = g_memory.readings(first, last);
    return kib.empty() ? -1 : *std::min_element(kib.begin(), kib.end());
}

// CPU time (ns) a thread has run, from the scheduler's own account.
long long run_ns(const std::string& schedstat) {
    std::ifstream in(schedstat);
    long long ns = 0;
    in >> ns;
    return ns;
}

// The web process this program started: its main thread does the page's side of a call.
std::string web_process_schedstat() {
    const std::string self = std::to_string(getpid());
    GDir* dir = g_dir_open("/proc", 0, nullptr);
    std::string found;
    while (const char* name = dir ? g_dir_read_name(dir) : nullptr) {
        std::ifstream stat(std::string("/proc/") + name + "/stat");
        std::string pid, comm, state, ppid;
        if (!(stat >> pid >> comm >> state >> ppid)) continue;
        if (ppid == self && comm.find("WebKitWebProces") != std::string::npos)
            found = std::string("/proc/") + name + "/schedstat";
    }
    if (dir) g_dir_close(dir);
    return found;
}

long long g_ui_before = 0, g_web_before = 0;
std::string g_web_stat;

void on_report(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer) {
    if (std::string(path) != "/report" ||
        soup_server_message_get_method(msg) != std::string("POST")) {
        soup_server_message_set_status(msg, 200, nullptr);
        soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_STATIC, kPage,
                                         strlen(kPage));
        return;
    }
    soup_server_message_set_status(msg, 204, nullptr);
    GBytes* bytes = soup_message_body_flatten(soup_server_message_get_request_body(msg));
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    auto report = nlohmann::json::parse(std::string(data, size), nullptr, false);
    g_bytes_unref(bytes);
    if (!report.is_object()) return;
    const std::string phase = report["phase"];
    const char* who = g_floor ? "floor (bare echo)" : "shell bridge";
    if (phase == "sequential-start") {
        g_arrivals.clear();
        g_recording = true;
    } else if (phase == "sequential-end") {
        g_recording = false;
        std::vector<double> gaps;
        for (size_t i = 1; i < g_arrivals.size(); ++i)
            gaps.push_back(double(g_arrivals[i] - g_arrivals[i - 1]));
        std::sort(gaps.begin(), gaps.end());
        static RoundTrips fastest;
        static int rounds = 0;
        if (!gaps.empty() && (fastest.calls == 0 || gaps[gaps.size() / 2] < fastest.median))
            fastest = {gaps.size(), gaps[gaps.size() / 2], gaps[gaps.size() * 99 / 100]};
        if (++rounds == 5 && fastest.calls > 0)
            std::printf("%s: sequential round trip over %zu calls (the fastest of 5 rounds): "
                        "median %.0f us, p99 %.0f us\n",
                        who, fastest.calls, fastest.median, fastest.p99);
    } else if (phase == "throughput") {
        const double ms = report["ms"];
        std::printf("%s: 10,000 calls with 100 in flight: %.0f calls/s (fastest of 5 rounds)\n",
                    who, 10000.0 / (ms / 1000.0));
    } else if (phase == "memory-before") {
        g_memory.start();
        g_web_stat = web_process_schedstat();
        g_ui_before = run_ns("/proc/thread-self/schedstat");
        g_web_before = g_web_stat.empty() ? 0 : run_ns(g_web_stat);
    } else if (phase == "memory-sample") {
        g_memory.next_stretch();
    } else if (phase == "memory-after") {
        g_memory.stop();
        const long long ui = run_ns("/proc/thread-self/schedstat") - g_ui_before;
        const long long web = g_web_stat.empty() ? 0 : run_ns(g_web_stat) - g_web_before;
        std::printf("%s: CPU per call over 200,000 calls, 100 in flight: GUI thread %.2f us, "
                    "web process main thread %.2f us\n",
                    who, ui / 2e5 / 1e3, web / 2e5 / 1e3);
        const long first = lowest_sample(0, 10);
        const long second = lowest_sample(10, 20);
        std::printf("%s: UI process private memory, lowest of %zu samples: %ld KiB over the first "
                    "100,000 calls, %ld KiB over the next (%+ld KiB)\n",
                    who, g_memory.count(), first, second, second - first);
        std::fflush(stdout);
        g_quit();
    }
}

gboolean floor_echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
    if (g_recording) g_arrivals.push_back(g_get_monotonic_time());
    JSCValue* answer = g_wrapped ? jsc_value_new_string(jsc_value_get_context(value), "null")
                                 : jsc_value_new_null(jsc_value_get_context(value));
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

class BenchAccess final : public shell::AccessAuthority {
public:
    bool grants(std::string_view, std::string_view, const shell::PageOrigin&) const override {
        return false;
    }
    bool accepts_program_command(std::string_view label, const shell::PageOrigin&) const override {
        return label == "brelun";
    }
    bool opener_allows(std::string_view, NamedProgram) const override { return false; }
};

std::string start_server() {
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server);
    std::string origin =
        "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data))) + "/";
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    soup_server_add_handler(server, nullptr, on_report, nullptr, nullptr);
    return origin;
}

int run_floor() {
    gtk_init(nullptr, nullptr);
    g_origin = start_server();
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bench",
                                                                           nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::bench", G_CALLBACK(floor_echo),
                     nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // The shell's window size, so that both pages are drawn alike.
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(
        WEBKIT_WEB_VIEW(view),
        (g_origin + (g_wrapped ? "bench.html#wrapped" : "bench.html#floor")).c_str());
    g_quit = [] { gtk_main_quit(); };
    gtk_main();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    g_wrapped = argc > 1 && std::string(argv[1]) == "--wrapped";
    g_floor = g_wrapped || (argc > 1 && std::string(argv[1]) == "--floor");
    if (g_floor) return run_floor();

    g_origin = start_server();
    shell::AppContext context;
    context.access = std::make_shared<BenchAccess>();
    shell::Builder builder;
    builder.invoke_handler([](shell::Invocation& call) {
        if (g_recording) g_arrivals.push_back(g_get_monotonic_time());
        return varnoth::dispatch_command(call);
    });
    builder.setup([](shell::App& app) -> std::expected<void, std::string> {
        static shell::App handle = app;
        g_quit = [] { handle.exit(0); };
        shell::WindowOptions options;
        options.label = "brelun";
        options.url = g_origin + "bench.html";
        options.title = "bench";
        return app.create_window(options);
    });
    auto application = builder.build(std::move(context));
    if (!application) return 1;
    return shell::report_exit(application->run([](shell::App&, shell::RunEvent) {}));
}
