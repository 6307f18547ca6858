// Figures of the HTTP relay on loopback, printed, never asserted:
//  1. 1,000 calls, 200 in flight, against a plain loop of fresh libcurl transfers (the
//     floor), over http and over https with a test CA;
//  2. the CPU cost of an https call with a trust store the size of the system's;
//  3. a healthy http_get's and a load_theme's latency while 50 http_get calls hang on a
//     server that never answers, through the command table and the worker pool;
//  4. the memory peak of a 100 MB response body.
#include "app/commands/command_table.h"
#include "app/http/relay.h"
#include "app/http/request.h"
#include "http_bench_server.h"
#include "shell/executor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using varnoth::http::Relay;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures {
    double wall = 0, cpu = 0;
    int failures = 0;
};

// Counts answers; waits for a number of them.
class Answers {
public:
    shell::Reply reply() {
        return shell::Reply::to([this](shell::Outcome outcome) {
            const std::lock_guard lock(m_mutex);
            ++m_count;
            if (!outcome.ok) ++m_failures;
            m_changed.notify_all();
        });
    }
    void wait_for(int count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_count >= count; });
    }
    int failures() {
        const std::lock_guard lock(m_mutex);
        return m_failures;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0, m_failures = 0;
};

void submit(Relay& relay, const std::string& url, Answers& answers) {
    auto request = varnoth::http::build_request(varnoth::http::Method::get, url, {}, "", {});
    relay.submit(std::move(*request), answers.reply());
}

Figures relay_run(Relay& relay, const std::string& url, int calls, int in_flight) {
    Answers answers;
    const auto start = Clock::now();
    const double cpu = cpu_seconds();
    for (int i = 0; i < calls; ++i) {
        if (i >= in_flight) answers.wait_for(i - in_flight + 1);
        submit(relay, url, answers);
    }
    answers.wait_for(calls);
    return {seconds_since(start), cpu_seconds() - cpu, answers.failures()};
}

size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

Figures floor_run(const std::string& url, const std::string& ca_file, int calls) {
    Figures figures;
    const auto start = Clock::now();
    const double cpu = cpu_seconds();
    for (int i = 0; i < calls; ++i) {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
        if (!ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file.c_str());
        if (curl_easy_perform(easy) != CURLE_OK) ++figures.failures;
        curl_easy_cleanup(easy);
    }
    figures.wall = seconds_since(start);
    figures.cpu = cpu_seconds() - cpu;
    return figures;
}

void print_pair(const char* what, const Figures& relay, const Figures& floor, int relay_calls,
                int floor_calls) {
    const double relay_cpu = relay.cpu / relay_calls * 1e3,
                 floor_cpu = floor.cpu / floor_calls * 1e3;
    std::printf("%-34s relay: %7.3f s total, %6.3f ms CPU/call, %6.3f ms wall/call (%d failed)\n",
                what, relay.wall, relay_cpu, relay.wall / relay_calls * 1e3, relay.failures);
    std::printf("%-34s floor: %7.3f s total, %6.3f ms CPU/call, %6.3f ms wall/call (%d failed)\n",
                "", floor.wall, floor_cpu, floor.wall / floor_calls * 1e3, floor.failures);
    std::printf("%-34s relay/floor CPU per call: %.2fx\n", "", relay_cpu / floor_cpu);
}

// Runs a command of the table as the dispatcher runs a task: on the worker pool.
void run_command(const char* name, varnoth::Args args, shell::Reply reply) {
    const varnoth::Command* command = varnoth::find_command(name);
    shell::spawn([command, args = std::move(args),
                  reply = std::make_shared<shell::Reply>(std::move(reply))]() mutable {
        command->body(std::move(args), {}, std::move(*reply));
    });
}

varnoth::Args get_args(const std::string& url) {
    varnoth::Args args;
    args.set("url", url);
    args.set("headers", varnoth::TextMap{});
    return args;
}

// Mean latency of `probes` calls made one after the other.
double command_latency_ms(const char* name, const std::string& url, int probes) {
    Answers answers;
    const auto start = Clock::now();
    for (int i = 0; i < probes; ++i) {
        run_command(name, url.empty() ? varnoth::Args() : get_args(url), answers.reply());
        answers.wait_for(i + 1);
    }
    return seconds_since(start) / probes * 1e3;
}

std::string make_certificates() {
    char folder_template[] = "/tmp/relay-bench-XXXXXX";
    const std::string folder = mkdtemp(folder_template);
    const std::string command = std::string("python3 ") + HTTP_FIXTURE_SERVER + " certs " + folder;
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "could not make the test certificates\n");
        std::exit(1);
    }
    return folder;
}

// The system bundle with the test CA appended: a trust store of the system's size that
// also trusts the loopback server.
std::string system_sized_bundle(const std::string& folder) {
    std::ifstream system_bundle("/etc/ssl/certs/ca-certificates.crt");
    std::ifstream test_ca(folder + "/ca.pem");
    std::stringstream all;
    all << system_bundle.rdbuf() << '\n' << test_ca.rdbuf();
    const std::string path = folder + "/system-and-test.pem";
    std::ofstream(path) << all.str();
    return path;
}

long max_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In a child of its own, so that the peak belongs to this call alone.
void big_body(const std::string& url) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const long before = max_rss_kib();
        std::size_t received = 0;
        {
            Relay relay;
            std::mutex mutex;
            std::condition_variable done;
            bool answered = false;
            auto request =
                varnoth::http::build_request(varnoth::http::Method::get, url, {}, "", {});
            const auto start = Clock::now();
            relay.submit(std::move(*request), shell::Reply::to([&](shell::Outcome outcome) {
                             const std::lock_guard lock(mutex);
                             received = outcome.ok ? outcome.text.size() : 0;
                             answered = true;
                             done.notify_all();
                         }));
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return answered; });
            std::printf("100 MB body: answered in %.3f s, reply JSON %zu bytes\n",
                        seconds_since(start), received);
        }
        const long peak = max_rss_kib() - before;
        std::printf("100 MB body: peak memory growth %.1f MiB = %.2fx the body\n", peak / 1024.0,
                    peak * 1024.0 / static_cast<double>(http_bench::kBigBodySize));
        std::fflush(stdout);
        _exit(0);
    }
    waitpid(child, nullptr, 0);
}

} // namespace

int main() {
    const std::string folder = make_certificates();
    // load_theme reads the theme file under the configuration folder: keep it here.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    const std::string ca_file = folder + "/ca.pem";
    const std::string bundle = system_sized_bundle(folder);
    // Servers first: they fork, and must do so before any thread exists here.
    const auto plain = http_bench::start_server("", "");
    const auto tls = http_bench::start_server(folder + "/server.pem", folder + "/server.key");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string http_base = "http://127.0.0.1:" + std::to_string(plain.port);
    const std::string https_base = "https://127.0.0.1:" + std::to_string(tls.port);
    constexpr int kCalls = 1000, kInFlight = 200;

    big_body(http_base + "/big");
    {
        Relay relay({ca_file});
        relay_run(relay, http_base + "/small", 50, 10); // warm-up
        const auto relay_http = relay_run(relay, http_base + "/small", kCalls, kInFlight);
        const auto floor_http = floor_run(http_base + "/small", "", kCalls);
        print_pair("http, 1000 calls, 200 in flight", relay_http, floor_http, kCalls, kCalls);
        const auto relay_https = relay_run(relay, https_base + "/small", kCalls, kInFlight);
        const auto floor_https = floor_run(https_base + "/small", ca_file, kCalls);
        print_pair("https (test CA), 1000 calls", relay_https, floor_https, kCalls, kCalls);
    }
    {
        Relay relay({bundle});
        constexpr int kFloorCalls = 50;
        const auto relay_https = relay_run(relay, https_base + "/small", kCalls, kInFlight);
        const auto floor_https = floor_run(https_base + "/small", bundle, kFloorCalls);
        print_pair("https, system-sized trust store", relay_https, floor_https, kCalls,
                   kFloorCalls);
    }
    {
        constexpr int kProbes = 50;
        const std::string healthy = http_base + "/small";
        command_latency_ms("http_get", healthy, 10); // warm-up of the shared relay and the pool
        const double get_before = command_latency_ms("http_get", healthy, kProbes);
        const double theme_before = command_latency_ms("load_theme", "", kProbes);
        Answers hung;
        for (int i = 0; i < 50; ++i)
            run_command("http_get", get_args(http_base + "/hang"), hung.reply());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double get_during = command_latency_ms("http_get", healthy, kProbes);
        const double theme_during = command_latency_ms("load_theme", "", kProbes);
        std::printf("http_get,   alone:               %6.3f ms/call\n", get_before);
        std::printf("http_get,   50 http_get hung:    %6.3f ms/call\n", get_during);
        std::printf("load_theme, alone:               %6.3f ms/call\n", theme_before);
        std::printf("load_theme, 50 http_get hung:    %6.3f ms/call\n", theme_during);
    } // the hung calls stay open until the shared relay stops at exit
    http_bench::stop_server(plain);
    http_bench::stop_server(tls);
    return 0;
}
