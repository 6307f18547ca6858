// A long run of the page bridge: the UI process's memory over three million calls after a
// warm-up, beside two echoes in a bare WebKitGTK window. Run under scripts/with-display:
//   bridge_soak [--calls N]              the shell's bridge (N defaults to 3,000,000)
//   bridge_soak --floor [--calls N]      the bare echo: every call answered at once with null
//   bridge_soak --same-work [--calls N]  the echo doing what the bridge asks of the engine
//                                        and nothing of the shell's (below)
//   bridge_soak --both [--calls N]       the three in turn, then the comparisons
// The calls go in rounds of three batches of 1,000: a sync command (close_popover) and an
// async one (load_theme), each with 100 in flight, then a flood of calls without the key,
// posted without waiting and followed by one keyed call that waits for the flood to be
// taken. Memory is sampled every 10 ms on a thread of its own, from the first round on,
// and read stretch by stretch of 16 rounds as the stretch's lowest sample, since a
// collected heap rises and falls by megabytes between collections and a single sample lands
// anywhere on it. The first 100 rounds (300,000 calls) are a warm-up: they fill every
// bounded store (the 4,096 kept replies) and let the engine's allocators settle, which
// takes about 200,000 calls. That rise is printed ("settled"). What is checked is the
// growth over the calls after it: the trend of the stretches' lows, which one stretch
// caught high or low does not move (the lows wander by 2 to 4 MiB from stretch to stretch,
// so the first and the last alone told the wandering, not a cost per call).
// The same-work echo's calls are as long as the bridge's; it reads each call's text,
// answers load_theme with a text from the main loop, as the bridge answers an async
// command, and keeps the replies of calls without a key unanswered, as the bridge does (the
// newest 4,096). What the bridge settles at or grows by beyond it is the shell's own.
#include "app/commands/dispatcher.h"
#include "memory_sampler.h"
#include "shell/application_builder.h"
#include "shell/core/access.h"
#include "shell/glib_ptr.h"
#include "shell/webkit_ptr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <optional>
#include <string>
#include <tuple>
#include <vector>
#include <webkit2/webkit2.h>

namespace {

long g_calls = 3'000'000;
enum class Side { bridge, floor, same_work };
Side g_side = Side::bridge;

const char* side_name(Side side) {
    switch (side) {
    case Side::floor:
        return "floor";
    case Side::same_work:
        return "same-work";
    case Side::bridge:
        break;
    }
    return "bridge";
}

std::string g_origin;
std::function<void()> g_quit;

const char* kPage = R"(<!DOCTYPE html><html><body><script>
var params = new URLSearchParams(location.hash.slice(1));
var side = params.get('side');
var total = Number(params.get('calls'));
var ipc = side === 'bridge' ? window.webkit.messageHandlers.__native_ipc : window.webkit.messageHandlers.bench;
var keyless = '{"c":"close_popover","a":{}}';
function keyed(name) {
  if (side === 'floor') return ipc.postMessage('{"c":"' + name + '","a":{}}');
  // The bridge's call text, with a key as long as the run's.
  if (side === 'same-work')
    return ipc.postMessage('{"k":"' + '0'.repeat(32) + '","c":"' + name + '","b":false,"a":{}}');
  return window.__NATIVE__.commands.invoke(name);
}
function report(v) { return fetch('/report', {method: 'POST', body: JSON.stringify(v)}); }
async function inFlight(name, count, width) {
  var started = 0;
  async function lane() { while (started < count) { started++; await keyed(name); } }
  var lanes = []; for (var i = 0; i < width; i++) lanes.push(lane());
  await Promise.all(lanes);
}
// A round of 3 x `batch` calls, plus the one keyed call closing the flood.
async function round(batch) {
  await inFlight('close_popover', batch, 100);
  await inFlight('load_theme', batch, 100);
  for (var i = 0; i < batch; i++) ipc.postMessage(keyless);
  await keyed('close_popover');
}
(async function () {
  var batch = 1000, warmup = 100;
  var rounds = Math.ceil(total / (3 * batch));
  await report({phase: 'start'});
  var t0 = 0;
  for (var r = 0; r < warmup + rounds; r++) {
    if (r === warmup) t0 = Date.now();
    await round(batch);
    await report({phase: 'round', round: r + 1});
  }
  await report({phase: 'after', calls: rounds * (3 * batch + 1), warmup: warmup, rounds: rounds,
                ms: Date.now() - t0});
})();
</script></body></html>)";

struct Memory {
    long rss_kib = -1;
    long anonymous_kib = -1;
};

Memory memory_now() {
    std::ifstream in("/proc/self/smaps_rollup");
    Memory m;
    std::string key;
    while (in >> key) {
        if (key == "Rss:") in >> m.rss_kib;
        if (key == "Anonymous:") in >> m.anonymous_kib;
        in.ignore(1 << 12, '\n');
    }
    return m;
}

// The UI process's memory from the first round on, by the round.
MemorySampler<Memory> g_memory(memory_now);

// The lowest RSS and the lowest anonymous memory sampled in rounds [first, last).
Memory lowest(int first, int last) {
    Memory low;
    for (const Memory& m : g_memory.readings(first, last)) {
        if (low.rss_kib < 0 || m.rss_kib < low.rss_kib) low.rss_kib = m.rss_kib;
        if (low.anonymous_kib < 0 || m.anonymous_kib < low.anonymous_kib)
            low.anonymous_kib = m.anonymous_kib;
    }
    return low;
}

// The rise of `lows` over the whole of them: the Theil-Sen estimate of their trend (the
// median of the slopes between every two of them) times their count.
long trend(const std::vector<long>& lows) {
    std::vector<double> slopes;
    for (size_t i = 0; i < lows.size(); ++i)
        for (size_t j = i + 1; j < lows.size(); ++j)
            slopes.push_back(double(lows[j] - lows[i]) / double(j - i));
    if (slopes.empty()) return 0;
    std::nth_element(slopes.begin(), slopes.begin() + slopes.size() / 2, slopes.end());
    return std::lround(slopes[slopes.size() / 2] * double(lows.size()));
}

void on_request(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer) {
    if (std::string(path) != "/report") {
        soup_server_message_set_status(msg, 200, nullptr);
        soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_STATIC, kPage,
                                         std::strlen(kPage));
        return;
    }
    soup_server_message_set_status(msg, 204, nullptr);
    GBytes* bytes = soup_message_body_flatten(soup_server_message_get_request_body(msg));
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    const auto report = nlohmann::json::parse(std::string(data, size), nullptr, false);
    g_bytes_unref(bytes);
    if (!report.is_object()) return;
    if (report["phase"] == "start") {
        g_memory.start();
        return;
    }
    if (report["phase"] == "round") {
        g_memory.set_stretch(report.value("round", 0));
        return;
    }
    g_memory.stop();
    constexpr int kRoundsSampled = 16;
    const int warmup = report.value("warmup", 0);
    const int end = warmup + report.value("rounds", 0);
    const Memory first = lowest(0, kRoundsSampled);
    const Memory before = lowest(warmup, warmup + kRoundsSampled);
    const Memory after = lowest(end - kRoundsSampled, end);
    std::vector<long> rss_lows, anon_lows;
    for (int stretch = warmup; stretch + kRoundsSampled <= end; stretch += kRoundsSampled) {
        const Memory low = lowest(stretch, stretch + kRoundsSampled);
        rss_lows.push_back(low.rss_kib);
        anon_lows.push_back(low.anonymous_kib);
    }
    // One line a run, read back by --both.
    std::printf("%s calls=%ld seconds=%.1f rss_first=%ld rss_before=%ld rss_after=%ld "
                "rss_trend=%ld anon_first=%ld anon_before=%ld anon_after=%ld anon_trend=%ld\n",
                side_name(g_side), report.value("calls", 0L), report.value("ms", 0.0) / 1000.0,
                first.rss_kib, before.rss_kib, after.rss_kib, trend(rss_lows), first.anonymous_kib,
                before.anonymous_kib, after.anonymous_kib, trend(anon_lows));
    std::fflush(stdout);
    g_quit();
}

std::string start_server() {
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server);
    std::string origin =
        "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data))) + "/";
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    soup_server_add_handler(server, nullptr, on_request, nullptr, nullptr);
    return origin;
}

std::string page_url() {
    return g_origin + "soak.html#side=" + side_name(g_side) + "&calls=" + std::to_string(g_calls);
}

void answer_null(JSCValue* value, WebKitScriptMessageReply* reply) {
    JSCValue* answer = jsc_value_new_null(jsc_value_get_context(value));
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
}

gboolean floor_echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
    answer_null(value, reply);
    return TRUE;
}

// The same-work echo's held state: the replies it keeps unanswered, and the calls' context,
// held as the bridge holds it.
std::deque<shell::ScriptReplyRef> g_unanswered;
shell::GRef<JSCContext> g_context;

gboolean answer_theme(gpointer data) {
    const shell::ScriptReplyRef reply(static_cast<WebKitScriptMessageReply*>(data));
    const auto answer = shell::GRef<JSCValue>::adopt(jsc_value_new_string(g_context.get(), "\"\""));
    webkit_script_message_reply_return_value(reply.get(), answer.get());
    return G_SOURCE_REMOVE;
}

gboolean same_work_echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer) {
    if (g_context.get() != jsc_value_get_context(value))
        g_context = shell::GRef<JSCContext>::ref(jsc_value_get_context(value));
    const shell::GUnique<char> text(jsc_value_is_string(value) ? jsc_value_to_string(value)
                                                               : nullptr);
    const std::string_view call = text ? text.get() : "";
    if (!call.starts_with(R"({"k":")")) {
        g_unanswered.push_back(shell::hold_reply(reply));
        if (g_unanswered.size() > 4096) g_unanswered.pop_front();
    } else if (call.find(R"("c":"load_theme")") != std::string_view::npos) {
        g_idle_add(answer_theme, shell::hold_reply(reply).release());
    } else {
        answer_null(value, reply);
    }
    return TRUE;
}

int run_floor() {
    gtk_init(nullptr, nullptr);
    g_origin = start_server();
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bench",
                                                                           nullptr);
    g_signal_connect(
        manager, "script-message-with-reply-received::bench",
        g_side == Side::same_work ? G_CALLBACK(same_work_echo) : G_CALLBACK(floor_echo), nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page_url().c_str());
    g_quit = [] { gtk_main_quit(); };
    gtk_main();
    return 0;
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

int run_bridge() {
    g_origin = start_server();
    shell::AppContext context;
    context.access = std::make_shared<BenchAccess>();
    shell::Builder builder;
    builder.invoke_handler(varnoth::dispatch_command);
    builder.setup([](shell::App& app) -> std::expected<void, std::string> {
        static shell::App handle = app;
        g_quit = [] { handle.exit(0); };
        shell::WindowOptions options;
        options.label = "brelun";
        options.url = page_url();
        options.title = "soak";
        return app.create_window(options);
    });
    auto application = builder.build(std::move(context));
    if (!application) return 1;
    return shell::report_exit(application->run([](shell::App&, shell::RunEvent) {}));
}

// One run's figures, in KiB: the lowest memory of the warm-up's first 16 rounds ("first"),
// of the 16 rounds after it ("before") and of the last 16 ("after"), and the trend's rise
// over the rounds after the warm-up.
struct RunFigures {
    long calls = 0;
    double seconds = 0;
    long rss_first = 0, rss_before = 0, rss_after = 0, rss_trend = 0;
    long anon_first = 0, anon_before = 0, anon_after = 0, anon_trend = 0;
};

// Runs this program in one mode and reads its line back.
std::optional<RunFigures> run_child(const char* self, Side side) {
    const char* flag = side == Side::floor       ? " --floor"
                       : side == Side::same_work ? " --same-work"
                                                 : "";
    std::string command =
        std::string(self) + flag + " --calls " + std::to_string(g_calls) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    char line[512] = {};
    std::optional<RunFigures> figures;
    while (std::fgets(line, sizeof line, pipe)) {
        RunFigures f;
        char who[16] = {};
        if (std::sscanf(line,
                        "%15s calls=%ld seconds=%lf rss_first=%ld rss_before=%ld rss_after=%ld "
                        "rss_trend=%ld anon_first=%ld anon_before=%ld anon_after=%ld "
                        "anon_trend=%ld",
                        who, &f.calls, &f.seconds, &f.rss_first, &f.rss_before, &f.rss_after,
                        &f.rss_trend, &f.anon_first, &f.anon_before, &f.anon_after,
                        &f.anon_trend) == 11)
            figures = f;
    }
    pclose(pipe);
    return figures;
}

void print_run(const char* who, const RunFigures& f) {
    std::printf("%-19s %ld calls in %.1f s after the warm-up\n", who, f.calls, f.seconds);
    for (const auto& [what, first, before, after, rise] :
         {std::tuple{"RSS", f.rss_first, f.rss_before, f.rss_after, f.rss_trend},
          std::tuple{"anonymous", f.anon_first, f.anon_before, f.anon_after, f.anon_trend}})
        std::printf("  %-9s settled %ld -> %ld KiB (%+ld); then %ld -> %ld KiB, a trend of %+ld\n",
                    what, first, before, before - first, before, after, rise);
}

// The bridge's settling and trend beside one echo's; the trend is checked.
void compare(const char* echo, const RunFigures& floor, const RunFigures& bridge) {
    std::printf("beside the %s: settled %+ld KiB RSS, %+ld KiB anonymous (no goal)\n", echo,
                (bridge.rss_before - bridge.rss_first) - (floor.rss_before - floor.rss_first),
                (bridge.anon_before - bridge.anon_first) - (floor.anon_before - floor.anon_first));
    constexpr long kAllowedKib = 2048;
    for (const auto& [what, floor_growth, bridge_growth] :
         {std::tuple{"RSS", floor.rss_trend, bridge.rss_trend},
          std::tuple{"anonymous", floor.anon_trend, bridge.anon_trend}}) {
        const long excess = bridge_growth - floor_growth;
        std::printf("  %s trend beyond the %s's: %+ld KiB (allowed 2048): %s\n", what, echo, excess,
                    excess <= kAllowedKib ? "holds" : "DOES NOT HOLD");
    }
}

int run_both(const char* self) {
    const auto floor = run_child(self, Side::floor);
    const auto same_work = run_child(self, Side::same_work);
    const auto bridge = run_child(self, Side::bridge);
    if (!floor || !same_work || !bridge) {
        std::fprintf(stderr, "a run gave no figures\n");
        return 1;
    }
    print_run("floor (bare echo):", *floor);
    print_run("same-work echo:", *same_work);
    print_run("shell bridge:", *bridge);
    compare("bare echo", *floor, *bridge);
    compare("same-work echo", *same_work, *bridge);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool both = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--floor")
            g_side = Side::floor;
        else if (arg == "--same-work")
            g_side = Side::same_work;
        else if (arg == "--both")
            both = true;
        else if (arg == "--calls" && i + 1 < argc)
            g_calls = std::strtol(argv[++i], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: %s [--floor | --same-work | --both] [--calls N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (g_calls <= 0) return 2;
    if (both) return run_both(argv[0]);
    return g_side == Side::bridge ? run_bridge() : run_floor();
}
