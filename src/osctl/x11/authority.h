#pragma once
// The authentication data for a display, from the user's X authority file ($XAUTHORITY or
// ~/.Xauthority) through libXau, the library X clients read that file with.

#include "osctl/x11/socket.h"
#include "osctl/x11/wire.h"

namespace osctl::x11 {

// The best entry for the display: MIT-MAGIC-COOKIE-1 is the one scheme this client speaks.
// No entry (or no file) gives empty data, and the server decides whether that is enough.
[[nodiscard]] AuthInfo authority_for(const PeerAddress& peer, unsigned display);

} // namespace osctl::x11
