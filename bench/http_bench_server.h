#pragma once
// A small loopback HTTP(S) server for the relay benchmark, run in a child process so that
// its CPU time is not counted with the client's.
//
// Paths: "/small" answers "ok", "/big" answers kBigBodySize bytes, "/hang" never answers.

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace http_bench {

inline constexpr std::size_t kBigBodySize = 100u * 1024u * 1024u;

struct ServerProcess {
    pid_t pid = -1;
    int port = 0;
};

// Forks the server; `cert_file` and `key_file` empty for plain HTTP.
[[nodiscard]] ServerProcess start_server(const std::string& cert_file, const std::string& key_file);
void stop_server(const ServerProcess& server);

} // namespace http_bench
