// Fixture processes and sockets of the relay tests.
#include "http_fixture.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Gives the relay tests real loopback peers and a way to observe replies. Child python3 processes
// act as servers and print their port on a pipe, which port() reads on first use and url() builds
// on. Plain sockets cover the cases where a connection is just noticed or refused. The recorder
// hands out one reply whose sink fills state shared with the recorder, so answering and waiting
// may happen on different threads.
extern char** environ;

namespace http_test {
namespace {

// The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads it
// back. The socket is bound but not listening, and the caller owns the descriptor.
int bound_loopback_socket(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind a loopback socket");
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Runs the fixture script with `args`; its stdout is returned as a pipe.
pid_t spawn_fixture(const std::vector<std::string>& args, int& stdout_fd) {
    int pipe_fds[2];
    // Close-on-exec keeps both ends out of child processes; the dup2 action gives this child its
    // copy as stdout.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    std::vector<std::string> argv_text = {"python3", HTTP_FIXTURE_SERVER};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into argv_text, which must stay unchanged until the spawn has returned.
    for (auto& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int status = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end, read_line would see no end of file from a child that
    // died silently.
    close(pipe_fds[1]);
    if (status != 0) throw std::runtime_error("cannot start python3");
    stdout_fd = pipe_fds[0];
    return pid;
}

// End of file or a read error ends the line as a newline does, so the result may be partial or
// empty.
std::string read_line(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    return line;
}

} // namespace

const TestCertificates& TestCertificates::get() {
    // Initialised once even with concurrent callers; if the lambda throws, the next call tries
    // again.
    static const TestCertificates certificates = [] {
        char folder_template[] = "/tmp/relay-certs-XXXXXX";
        const std::string folder = mkdtemp(folder_template);
        int out = -1;
        const pid_t pid = spawn_fixture({"certs", folder}, out);
        close(out);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("openssl failed");
        return TestCertificates{folder + "/ca.pem", folder + "/server.pem", folder + "/server.key"};
    }();
    return certificates;
}

FixtureServer::FixtureServer(Kind kind) : m_kind(kind) {
    std::vector<std::string> args;
    if (kind == Kind::http) args = {"http"};
    if (kind == Kind::proxy) args = {"proxy"};
    if (kind == Kind::https) {
        const auto& certificates = TestCertificates::get();
        args = {"https", certificates.cert_file, certificates.key_file};
    }
    m_pid = spawn_fixture(args, m_stdout);
}

int FixtureServer::port() const {
    // Servers start in parallel: the port is read when it is first needed.
    if (m_stdout >= 0) {
        // Blocks until the child prints a line or exits. Setting m_stdout to -1 marks the port as
        // read, so later calls return m_port; for "PORT 8080" the digits start at offset 5.
        const std::string line = read_line(m_stdout);
        close(m_stdout);
        m_stdout = -1;
        if (!line.starts_with("PORT "))
            throw std::runtime_error("fixture server did not start: " + line);
        m_port = std::atoi(line.c_str() + 5);
    }
    return m_port;
}

FixtureServer::~FixtureServer() {
    if (m_stdout >= 0) close(m_stdout);
    if (m_pid > 0) {
        // SIGKILL cannot be ignored, so the waitpid that reaps the child does not hang.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

std::string FixtureServer::url(std::string_view path) const {
    return std::string(m_kind == Kind::https ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

Listener::Listener() {
    m_fd = bound_loopback_socket(m_port);
    // The kernel completes handshakes into the backlog, so clients can connect although nothing
    // calls accept.
    listen(m_fd, 64);
}

Listener::~Listener() {
    if (m_fd >= 0) close(m_fd);
}

bool Listener::connection_arrives(std::chrono::milliseconds wait) const {
    pollfd entry{m_fd, POLLIN, 0};
    // A time-out returns 0 and an error -1, both false. The connection stays queued, so asking
    // again still finds it.
    return poll(&entry, 1, static_cast<int>(wait.count())) == 1;
}

int refused_port() {
    int port = 0;
    close(bound_loopback_socket(port));
    return port;
}

ReplyRecorder::ReplyRecorder()
    : m_state(std::make_shared<State>()), m_future(m_state->promise.get_future().share()) {}

shell::Reply ReplyRecorder::reply() {
    if (m_handed_out) throw std::logic_error("one reply per recorder");
    m_handed_out = true;
    // The state is shared with the sink: a relay may answer after the recorder is gone.
    return shell::Reply::to([state = m_state](shell::Outcome outcome) {
        // Stored before set_value, so whoever sees the future ready also sees the thread id.
        state->thread = std::this_thread::get_id();
        state->promise.set_value(std::move(outcome));
    });
}

std::thread::id ReplyRecorder::answering_thread() {
    m_future.wait();
    return m_state->thread;
}

shell::Outcome ReplyRecorder::wait() {
    return m_future.get();
}

bool ReplyRecorder::answered_within(std::chrono::milliseconds wait) {
    return m_future.wait_for(wait) == std::future_status::ready;
}

std::string success_text(const shell::Outcome& outcome) {
    // A failure becomes marked text, so a comparison shows the reason instead of a JSON parse
    // error.
    if (!outcome.ok) return "<failure: " + outcome.text + ">";
    return nlohmann::json::parse(outcome.text).get<std::string>();
}

} // namespace http_test
