#include "shell/core/access.h"

namespace shell {

std::string not_allowed_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

} // namespace shell
