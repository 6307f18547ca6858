#pragma once
// The worker pool of the asynchronous command tasks: one worker per processor, created
// on first use. Tasks never touch GTK; they hand window work to the GUI thread with
// shell::post_to_main.

#include <functional>

namespace shell {

// Runs `task` on a worker thread; never waits for it.
void spawn(std::function<void()> task);

} // namespace shell
