#pragma once
// Which addresses pages may hand to the desktop's default handler.

#include <expected>
#include <string>
#include <string_view>

namespace varnoth {

// The address to open (`url` without surrounding Unicode white space, letter case
// kept), or the French refusal text. Refused: no scheme; a scheme that runs code or
// reaches local content (javascript, vbscript, data, file, blob, in any ASCII case);
// a scheme with a character outside ASCII letters, digits, "+", "-" and ".".
[[nodiscard]] std::expected<std::string, std::string> check_external_address(std::string_view url);

} // namespace varnoth
