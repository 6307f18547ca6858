// RFC 9110 field-name and field-value checks.
#include "app/http/header_check.h"

namespace varnoth::http {

bool is_field_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

bool is_field_value(std::string_view value) {
    for (char ch : value) {
        // The cast comes first because, where char is signed, the bytes from 0x80 up would be
        // negative and fail the `< 0x20` test below. An empty value passes, as no byte is checked.
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    }
    return true;
}

} // namespace varnoth::http
