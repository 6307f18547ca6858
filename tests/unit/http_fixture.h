#pragma once
// Loopback fixtures of the relay tests: the fixture servers of tests/fixtures/http run
// as child processes, raw sockets for "nothing was sent" and "nothing listens", and a
// recorder for the replies.

#include "shell/reply.h"

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace http_test {

// The test CA and the server certificate it signs, made once per test process.
struct TestCertificates {
    std::string ca_file;
    std::string cert_file;
    std::string key_file;

    static const TestCertificates& get();
};

// One fixture server process; ends it when destroyed.
class FixtureServer {
public:
    enum class Kind { http, https, proxy };
    explicit FixtureServer(Kind kind);
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    // Waits for the server to listen.
    [[nodiscard]] int port() const;
    // "http://127.0.0.1:<port>" + path (https for the TLS server).
    [[nodiscard]] std::string url(std::string_view path) const;

private:
    Kind m_kind;
    pid_t m_pid = -1;
    mutable int m_stdout = -1;
    mutable int m_port = 0;
};

// A listening loopback socket that never accepts by itself.
class Listener {
public:
    Listener();
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    [[nodiscard]] int port() const { return m_port; }
    // True when a connection is waiting within `wait`.
    [[nodiscard]] bool connection_arrives(std::chrono::milliseconds wait) const;

private:
    int m_fd = -1;
    int m_port = 0;
};

// A loopback port where nothing listens.
[[nodiscard]] int refused_port();

// Records the outcome of one reply.
class ReplyRecorder {
public:
    ReplyRecorder();
    [[nodiscard]] shell::Reply reply();
    // Waits for the answer (the tests' own time-out aside, forever).
    [[nodiscard]] shell::Outcome wait();
    [[nodiscard]] bool answered_within(std::chrono::milliseconds wait);
    // The thread that answered (once answered).
    [[nodiscard]] std::thread::id answering_thread();

private:
    struct State {
        std::promise<shell::Outcome> promise;
        std::thread::id thread;
    };
    std::shared_ptr<State> m_state;
    std::shared_future<shell::Outcome> m_future;
    bool m_handed_out = false;
};

// The JSON text of a success outcome, parsed back into the page's string.
[[nodiscard]] std::string success_text(const shell::Outcome& outcome);

} // namespace http_test
