// Thread-per-connection loopback server; each connection carries one request.
#include "http_bench_server.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace http_bench {
namespace {

// Gives plain and TLS connections one read and write interface; a null `ssl` means plain. It owns
// neither member: serve frees the SSL object and closes the descriptor.
struct Connection {
    int fd;
    SSL* ssl;

    long read(char* buffer, int size) const {
        return ssl ? SSL_read(ssl, buffer, size) : ::read(fd, buffer, size);
    }
    // Repeats until everything is sent, since a write may take only part of the data. Chunks stop
    // at 1 MiB, which keeps the size within the int that SSL_write takes. Returns false as soon as
    // a write fails.
    bool write_all(const char* data, std::size_t size) const {
        while (size > 0) {
            const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
            const long written = ssl ? SSL_write(ssl, data, chunk) : ::write(fd, data, chunk);
            if (written <= 0) return false;
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }
};

// Runs on a thread of its own and owns `fd`, which it closes on every path, a failed handshake
// included. A null `context` means plain HTTP.
void serve(int fd, SSL_CTX* context) {
    Connection connection{fd, nullptr};
    if (context) {
        connection.ssl = SSL_new(context);
        SSL_set_fd(connection.ssl, fd);
        if (SSL_accept(connection.ssl) != 1) {
            SSL_free(connection.ssl);
            close(fd);
            return;
        }
    }
    std::string request;
    char buffer[16384];
    // The headers may arrive in several pieces, so reading goes on until the blank line that ends
    // them.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const long got = connection.read(buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string_view line(request.data(), request.find("\r\n"));
    // The spaces around the path make it match as a whole: "GET /hang HTTP/1.1" does, "/hangs"
    // does not.
    if (line.find(" /hang ") != std::string_view::npos) {
        // Sends nothing and discards input until the client closes or fails, holding this thread
        // meanwhile.
        while (connection.read(buffer, sizeof buffer) > 0) {
        }
    } else {
        const bool big = line.find(" /big ") != std::string_view::npos;
        const std::size_t size = big ? kBigBodySize : 2;
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                 std::to_string(size) + "\r\nConnection: close\r\n\r\n";
        if (connection.write_all(head.data(), head.size())) {
            if (big) {
                // One 1 MiB block is sent 100 times for the 100 MiB body. kBigBodySize must stay a
                // multiple of the block, or more bytes would go out than Content-Length announces.
                const std::string block(1 << 20, 'x');
                for (std::size_t sent = 0; sent < size; sent += block.size())
                    if (!connection.write_all(block.data(), block.size())) break;
            } else {
                connection.write_all("ok", 2);
            }
        }
    }
    if (connection.ssl) {
        SSL_shutdown(connection.ssl);
        SSL_free(connection.ssl);
    }
    close(fd);
}

[[noreturn]] void run(int listener, SSL_CTX* context) {
    while (true) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        std::thread(serve, fd, context).detach();
    }
}

} // namespace

ServerProcess start_server(const std::string& cert_file, const std::string& key_file) {
    // The socket is bound and listening before the fork, so the parent knows the port and clients
    // can connect at once; they queue until the child accepts them.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1024);
    socklen_t length = sizeof address;
    // The address was bound with port 0, so the port the kernel picked is read back here for the
    // caller.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    const pid_t pid = fork();
    if (pid == 0) {
        // A client that hangs up early then makes write_all fail, instead of a signal ending the
        // child and all its connections.
        signal(SIGPIPE, SIG_IGN);
        SSL_CTX* context = nullptr;
        if (!cert_file.empty()) {
            context = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate_chain_file(context, cert_file.c_str());
            SSL_CTX_use_PrivateKey_file(context, key_file.c_str(), SSL_FILETYPE_PEM);
        }
        run(listener, context);
    }
    // Only the child accepts; the parent drops its copy of the listening socket.
    close(listener);
    return {pid, ntohs(address.sin_port)};
}

void stop_server(const ServerProcess& server) {
    // A default ServerProcess has pid -1, and kill(-1) would signal every process the user may
    // signal.
    if (server.pid <= 0) return;
    kill(server.pid, SIGKILL);
    // Reaps the child so that it doesn't stay behind as a zombie.
    waitpid(server.pid, nullptr, 0);
}

} // namespace http_bench
