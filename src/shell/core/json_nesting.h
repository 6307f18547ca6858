#pragma once
// How deeply a page's JSON text nests, found before it is read.

#include <cstddef>
#include <string_view>

namespace shell {

// The deepest nesting of arrays and objects a call may hold. The JSON reader itself is
// iterative, but copying, comparing and writing a value recurse once per level, so a call
// of 100,000 levels would overflow the stack of whichever thread handles it; real
// arguments are a few levels deep.
inline constexpr std::size_t kMaxCallNesting = 512;

// Whether `json_text` opens more than `limit` arrays and objects inside one another,
// counting from `depth_before` levels already open around it (a part of a larger text).
// Brackets inside strings (escapes included) do not count; the text need not be valid
// JSON, and the scan stops at the first level past the limit.
[[nodiscard]] bool nests_deeper_than(std::string_view json_text, std::size_t limit,
                                     std::size_t depth_before = 0);

} // namespace shell
