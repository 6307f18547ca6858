#pragma once
// The form in which a failed system call reaches a page: the C library's text for the
// error number, then " (os error N)".

#include <string>

namespace varnoth {

[[nodiscard]] std::string os_error_text(int error_number);

} // namespace varnoth
