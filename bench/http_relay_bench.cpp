// Figures of the HTTP relay on loopback, printed, never asserted:
//  1. 1,000 calls, 200 in flight, against a plain loop of fresh libcurl transfers (the
//     floor), over http and over https with a test CA;
//  2. the CPU cost of an https call with a trust store the size of the system's;
//  3. a healthy call's latency while 50 calls hang on a server that never answers;
//  4. the memory peak of a 100 MB response body.
#include "app/http/relay.h"
#include "app/http/request.h"
#include "http_bench_server.h"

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
        Relay relay;
        constexpr int kProbes = 50;
        const auto before = relay_run(relay, http_base + "/small", kProbes, 1);
        Answers hung;
        for (int i = 0; i < 50; ++i)
            submit(relay, http_base + "/hang", hung);
        const auto during = relay_run(relay, http_base + "/small", kProbes, 1);
        std::printf("healthy call, alone:             %6.3f ms wall/call\n",
                    before.wall / kProbes * 1e3);
        std::printf("healthy call, 50 calls hung:     %6.3f ms wall/call (%d failed)\n",
                    during.wall / kProbes * 1e3, during.failures);
    } // the hung calls are dropped with the relay
    http_bench::stop_server(plain);
    http_bench::stop_server(tls);
    return 0;
}
