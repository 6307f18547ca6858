#pragma once
// Desk routes from pages made harmless, and the script that takes the desk to one.

#include <string>
#include <string_view>

namespace varnoth {

// Strips every leading "/app/", then every leading "/", then keeps only Unicode letters
// and digits (Alphabetic, Nd, Nl, No), "-", "_" and "/". Ill-formed UTF-8 is dropped.
// What survives cannot end a quoted script string, so the result is safe to splice
// into desk_navigation_script.
[[nodiscard]] std::string sanitise_desk_route(std::string_view route);

// The script that sends the desk page to `sanitised_route` through the desk's own
// router, falling back to loading "/app/<route>". Only for routes from
// sanitise_desk_route: the route is inserted unquoted.
[[nodiscard]] std::string desk_navigation_script(std::string_view sanitised_route);

} // namespace varnoth
