#pragma once
// What the shell is built from: the application record, the package information, the
// icons, the access authority, the embedded pages and the page-side API scripts. Built
// once at start-up and read-only afterwards.

#include "shell/app_handle.h"
#include "shell/core/access.h"
#include "shell/core/embedded_pages.h"
#include "shell/core/semver.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct SecuritySettings {
    std::string content_security_policy;
    std::optional<std::string> development_policy;
    // The policy-modification switch. Off, the shell completes the policy of every page it
    // serves (the page's hashes into "script-src", a fresh style nonce into "style-src" and
    // onto the page's style elements); on, pages go out with the policy as written here and
    // their nonce placeholders untouched.
    bool keep_policy_as_written = false;
    // On, the first script of every page of the program's windows freezes Object.prototype,
    // so that no page script can add to or change what every object inherits.
    bool freeze_prototype = false;
    std::vector<std::pair<std::string, std::string>> extra_headers;
};

struct AppRecord {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<std::string> windows; // the windows the shell creates itself: none here
    SecuritySettings security;
    bool global_page_api = true;
    // On, the identifier is the GTK application id of the program and its windows; off,
    // the toolkit is given no application id.
    bool toolkit_app_id = false;
    // A folder (its files became the embedded pages at build time): the application's own
    // pages are on the local origin. A URL: they are at that address.
    std::string frontend_dist;
    std::vector<std::string> bundle_icons;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct AppContext {
    AppRecord record;
    PackageInfo package;
    std::optional<RgbaImage> app_icon;
    std::optional<RgbaImage> default_window_icon;
    std::optional<RgbaImage> tray_icon;
    std::shared_ptr<const AccessAuthority> access;
    std::unique_ptr<EmbeddedPages> pages;
    // In the order the shell installs them: its own page API, then the plug-ins'
    // page interfaces.
    std::vector<std::string_view> api_scripts;
};

} // namespace shell
