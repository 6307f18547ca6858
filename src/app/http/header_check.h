#pragma once
// Which header pairs a page may hand to the relay. A name is an RFC 9110 token; a value
// holds no control character but horizontal tab, so that no pair can end the header line
// early and smuggle a header or a second request in. Bytes from 0x80 up are allowed.

#include <string_view>

namespace varnoth::http {

[[nodiscard]] bool is_field_name(std::string_view name);
[[nodiscard]] bool is_field_value(std::string_view value);

} // namespace varnoth::http
