// The access rules: the authority built from the access table the build resolved from
// config/access.
#include "app/access_rules.h"

#include "access_table_data.h"
#include "shell/core/access_authority.h"

namespace varnoth {

std::expected<std::shared_ptr<const shell::AccessAuthority>, std::string> make_access_rules() {
    auto authority = shell::make_access_authority(generated::access_table);
    if (!authority) return std::unexpected(authority.error());
    return std::shared_ptr<const shell::AccessAuthority>(std::move(*authority));
}

} // namespace varnoth
