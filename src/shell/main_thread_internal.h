#pragma once
// The event loop's side of shell::post_to_main (shell-internal).

namespace shell {
void mark_main_thread();
void set_loop_running(bool running);
} // namespace shell
