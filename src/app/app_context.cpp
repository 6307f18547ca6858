// The application context: record, package information, icons, access rules, pages and
// the page-side API scripts, assembled in that order.
#include "app/app_context.h"

#include "app/access_rules.h"
#include "app/identity.h"
#include "app/page_api_scripts.h"
#include "embedded_assets.h"

namespace varnoth {

std::expected<shell::AppContext, std::string> make_app_context(shell::EmbeddedPages pages) {
    shell::AppContext context;
    shell::AppRecord& record = context.record;
    record.product_name = kProductName;
    record.version = kVersion;
    record.identifier = kIdentifier;
    record.windows = {};
    record.security.content_security_policy = kContentSecurityPolicy;
    record.security.development_policy = std::nullopt;
    record.security.keep_policy_as_written = false;
    record.security.freeze_prototype = false;
    record.global_page_api = true;
    record.toolkit_app_id = false;
    record.frontend_dist = "../dist";
    record.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                           "icons/icon.icns", "icons/icon.ico"};

    context.pages = std::make_unique<shell::EmbeddedPages>(pages);

    shell::PackageInfo& package = context.package;
    package.name = kProductName;
    auto version = shell::parse_semver(std::string(kVersion));
    if (!version) return std::unexpected("the version text does not parse: " + version.error());
    package.version = *version;
    package.authors = kAuthors;
    package.description = kDescription;
    package.package_name = kPackageName;

    auto access = make_access_rules();
    if (!access) return std::unexpected(access.error());
    context.access = std::move(*access);

    context.default_window_icon =
        shell::RgbaImage{generated::default_window_icon_rgba, generated::kDefaultWindowIconSize,
                         generated::kDefaultWindowIconSize};
    context.api_scripts = page_api_scripts();
    return context;
}

} // namespace varnoth
