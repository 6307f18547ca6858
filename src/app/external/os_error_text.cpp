// Error-number texts of failed file and process calls.
#include "app/external/os_error_text.h"

#include <system_error>

namespace varnoth {

std::string os_error_text(int error_number) {
    // system_category().message() is strerror_r underneath: safe on the worker threads,
    // unlike strerror's shared buffer.
    return std::system_category().message(error_number) + " (os error " +
           std::to_string(error_number) + ")";
}

} // namespace varnoth
