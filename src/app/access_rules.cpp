// Interim access rules until the generated access table is wired in: the program's
// commands from the three labelled windows on the local origin or under the ERP base
// URL; of the plug-in commands only the event plug-in's listen and unlisten.
#include "app/access_rules.h"

#include <array>

#include "app/identity.h"
#include "build_settings.h"

namespace varnoth {
namespace {

class InterimAccess final : public shell::AccessAuthority {
public:
    bool grants(std::string_view key, std::string_view label, const shell::PageOrigin& origin) const override {
        return (key == "plugin:event|listen" || key == "plugin:event|unlisten") &&
               accepts_program_command(label, origin);
    }
    bool accepts_program_command(std::string_view label, const shell::PageOrigin& origin) const override {
        static constexpr std::array labels{kDeskLabel, kWidgetLabel, kPopoverLabel};
        bool known = false;
        for (auto l : labels) known |= label == l;
        if (!known) return false;
        if (origin.kind == shell::PageOrigin::Kind::local) return true;
        const std::string base = std::string(kErpBaseUrl) + "/";
        return origin.url.starts_with(base);
    }
    bool opener_allows(std::string_view, NamedProgram) const override { return false; }
};

} // namespace

std::expected<std::shared_ptr<const shell::AccessAuthority>, std::string> make_access_rules() {
    return std::make_shared<InterimAccess>();
}

} // namespace varnoth

std::string shell::not_allowed_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}
