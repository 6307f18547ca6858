// The nesting depth of a JSON text, counted in one pass without reading it.
#include "shell/core/json_nesting.h"

namespace shell {

bool nests_deeper_than(std::string_view text, std::size_t limit, std::size_t depth_before) {
    std::size_t depth = depth_before;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i; // the escaped character is never the string's end
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

} // namespace shell
