#pragma once
// Where the display named by $DISPLAY is, worked out as X clients do by default:
//   [protocol/][host]:display[.screen]   e.g. ":0", "unix:1.0", "tcp/host:2", "[::1]:0"
//   /path/to/socket[.screen]             an existing socket file (as launchd-style setups use)
// Pure: the only outside look is whether a socket path exists.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace osctl::x11 {

struct DisplayName {
    std::string protocol; // empty when none was given
    std::string host;     // a socket path when `socket_path` is set
    unsigned display = 0;
    unsigned screen = 0;
    bool socket_path = false;
};

// Parses a value of $DISPLAY; failure is the connection's failure text.
[[nodiscard]] std::expected<DisplayName, std::string> parse_display_name(std::string_view value);

// Reads $DISPLAY (or `explicit_name` when given) and parses it.
[[nodiscard]] std::expected<DisplayName, std::string>
display_name_from_environment(std::optional<std::string_view> explicit_name = std::nullopt);

struct ConnectAddress {
    enum class Kind { unix_socket, tcp } kind = Kind::unix_socket;
    std::string path; // unix: the socket file; also tried in the abstract namespace first
    bool try_abstract = false;
    std::string host; // tcp
    std::uint16_t port = 0;
    enum class Family { any, ipv4, ipv6 } family = Family::any;
};

// The places to try, in order. Empty when the protocol is one this client cannot speak.
[[nodiscard]] std::vector<ConnectAddress> connect_addresses(const DisplayName& name);

} // namespace osctl::x11
