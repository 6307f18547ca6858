#pragma once
// Starting a program that lives on by itself.

#include <expected>
#include <span>
#include <string>

namespace varnoth {

// Starts argv[0] (looked up on PATH) with exactly these arguments: no shell sees them,
// so no character in them has a meaning beyond being text. The program runs detached:
// standard input, output and error on /dev/null, in a session of its own, none of our
// other descriptors, and reaped by the system rather than by us (it is never waited
// for). Success means that it started; what it does afterwards is not watched. On
// failure: the system's text for the error ("... (os error N)").
[[nodiscard]] std::expected<void, std::string> spawn_detached(std::span<const std::string> argv);

} // namespace varnoth
