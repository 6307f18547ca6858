#pragma once
// The program's start-up: assembles the application, builds it and runs the event loop.

namespace varnoth {

[[noreturn]] void run();

} // namespace varnoth
