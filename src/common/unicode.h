#pragma once
// Unicode helpers shared by the commands and the window-control layer, on ICU.

#include <string>
#include <string_view>

namespace common {

// Removes leading and trailing characters with the Unicode White_Space property.
// Invalid UTF-8 is never trimmed away: trimming stops at the first byte that does
// not start a well-formed white-space character.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// Full Unicode lower-case mapping (SpecialCasing included, root locale).
// Ill-formed sequences pass through unchanged.
[[nodiscard]] std::string to_lower_full(std::string_view text);

// Maps A-Z to a-z and leaves every other byte alone.
[[nodiscard]] std::string to_lower_ascii(std::string_view text);

// True when both texts have the same bytes after A-Z is mapped to a-z.
[[nodiscard]] bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

[[nodiscard]] bool is_valid_utf8(std::string_view text);

} // namespace common
