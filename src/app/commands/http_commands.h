#pragma once
// The page commands `http_get` and `http_post`: the HTTP relay.

#include "app/commands/command.h"

#include <vector>

namespace varnoth {

namespace http {
class Relay;
}

// The two commands on the process's shared relay.
[[nodiscard]] std::vector<Command> http_commands();
// The same commands on `relay`, which must outlive every call made through them.
[[nodiscard]] std::vector<Command> http_commands(http::Relay& relay);

} // namespace varnoth
