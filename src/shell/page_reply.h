#pragma once
// Replies to a page's bridge call (shell-internal).

#include <webkit2/webkit2.h>

#include "shell/reply.h"

namespace shell {

// A Reply that answers `reply` in the page: always on the GUI thread, as the envelope
// text the page-side bridge unpacks ({"ok":true,"v":...} or {"ok":false,"e":"..."}).
[[nodiscard]] Reply make_page_reply(WebKitScriptMessageReply* reply, JSCContext* context);

// The envelope text of an outcome.
[[nodiscard]] std::string reply_envelope(const Outcome& outcome);

} // namespace shell
