// The generated command access table and the decisions of the access authority.
#include "access_table_data.h"
#include "shell/core/access_authority.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using shell::PageOrigin;
using Program = shell::AccessAuthority::NamedProgram;

// The 102 keys pages may call, written out here so that a slip in config/access shows.
const std::vector<std::string> kGrantedKeys = [] {
    const std::vector<std::pair<std::string, std::vector<std::string>>> by_plugin = {
        {"app",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
          "shell_version", "version"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu",
         {"append",
          "create_default",
          "get",
          "insert",
          "is_checked",
          "is_enabled",
          "items",
          "new",
          "popup",
          "prepend",
          "remove",
          "remove_at",
          "set_accelerator",
          "set_as_app_menu",
          "set_as_help_menu_for_nsapp",
          "set_as_window_menu",
          "set_as_windows_menu_for_nsapp",
          "set_checked",
          "set_enabled",
          "set_icon",
          "set_text",
          "text"}},
        {"opener", {"open_url", "reveal_item_in_dir"}},
        {"path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
          "resolve_directory"}},
        {"resources", {"close"}},
        {"tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
          "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
          "set_visible"}},
        {"webview",
         {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window",
         {"available_monitors",
          "current_monitor",
          "cursor_position",
          "get_all_windows",
          "inner_position",
          "inner_size",
          "internal_toggle_maximize",
          "is_always_on_top",
          "is_closable",
          "is_decorated",
          "is_enabled",
          "is_focused",
          "is_fullscreen",
          "is_maximizable",
          "is_maximized",
          "is_minimizable",
          "is_minimized",
          "is_resizable",
          "is_visible",
          "monitor_from_point",
          "outer_position",
          "outer_size",
          "primary_monitor",
          "scale_factor",
          "theme",
          "title",
          "center",
          "close",
          "hide",
          "set_always_on_top",
          "set_decorations",
          "set_focus",
          "set_position",
          "set_resizable",
          "set_size",
          "show",
          "start_dragging",
          "start_resize_dragging"}},
    };
    std::vector<std::string> keys;
    for (const auto& [plugin, commands] : by_plugin)
        for (const auto& command : commands)
            keys.push_back("plugin:" + plugin + "|" + command);
    std::ranges::sort(keys);
    return keys;
}();

const std::vector<std::string> kLabels = {"brelun", "zundrel_widget", "popover_content"};

std::string plugin_of(std::string_view set) {
    return std::string(set.starts_with("core:") ? set.substr(5) : set);
}

size_t grant_count(const shell::access::AccessTable& table) {
    size_t total = 0;
    for (const auto& key : table.commands)
        total += key.grants.size();
    return total;
}

TEST(AccessTable, HoldsTheGrantedKeysSortedWithLocalThenRemoteGrants) {
    const auto& table = generated::access_table;
    std::vector<std::string> keys;
    for (const auto& key : table.commands)
        keys.emplace_back(key.key);
    EXPECT_EQ(keys, kGrantedKeys);
    EXPECT_EQ(table.commands.size(), 102u);
    EXPECT_EQ(grant_count(table), 214u);
    EXPECT_TRUE(std::ranges::is_sorted(keys));
    EXPECT_TRUE(std::ranges::adjacent_find(keys) == keys.end());
    EXPECT_TRUE(table.denied.empty());

    std::vector<std::string> doubled;
    for (const auto& key : table.commands) {
        ASSERT_TRUE(key.grants.size() == 2 || key.grants.size() == 4) << key.key;
        if (key.grants.size() == 4) doubled.emplace_back(key.key);
        for (size_t i = 0; i < key.grants.size(); ++i) {
            const auto& shape = table.shapes[key.grants[i]];
            EXPECT_EQ(shape.origin, i % 2 == 0 ? shell::access::OriginKind::local
                                               : shell::access::OriginKind::remote)
                << key.key << " grant " << i;
            EXPECT_EQ(std::vector<std::string>(shape.windows.begin(), shape.windows.end()),
                      kLabels);
            EXPECT_TRUE(shape.webviews.empty());
            EXPECT_FALSE(shape.scope);
        }
    }
    EXPECT_EQ(doubled, (std::vector<std::string>{"plugin:event|emit", "plugin:event|emit_to",
                                                 "plugin:event|listen", "plugin:event|unlisten",
                                                 "plugin:window|outer_position"}));
}

TEST(AccessTable, RemoteOriginPatternIsTheBaseUrlAndEverythingBelowIt) {
    const auto& table = generated::access_table;
    ASSERT_EQ(table.shapes.size(), 2u);
    EXPECT_EQ(table.shapes[1].url_pattern, std::string(ERP_BASE_URL) + "/*");
}

TEST(AccessTable, OpenerScopeAllowsMailTelephoneAndWebAddresses) {
    const auto& table = generated::access_table;
    ASSERT_EQ(table.global_scopes.size(), 1u);
    const auto& scope = table.global_scopes[0];
    EXPECT_EQ(scope.plugin, "opener");
    std::vector<std::string> allow;
    for (const auto& entry : scope.allow) {
        allow.emplace_back(entry.url);
        EXPECT_FALSE(entry.program);
    }
    EXPECT_EQ(allow, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
    EXPECT_TRUE(scope.deny.empty());
}

TEST(AccessTable, CarriesTheShellsTwelvePermissionSets) {
    struct Counts {
        std::string name;
        size_t permissions, commands, defaults;
    };
    const std::vector<Counts> expected = {
        {"core", 0, 0, 9},
        {"core:app", 28, 14, 7},
        {"core:event", 8, 4, 4},
        {"core:image", 10, 5, 5},
        {"core:menu", 44, 22, 22},
        {"core:path", 16, 8, 8},
        {"core:resources", 2, 1, 1},
        {"core:tray", 22, 11, 11},
        {"core:webview", 36, 18, 4},
        {"core:window", 152, 76, 26},
        {"global-shortcut", 10, 5, 0},
        {"opener", 7, 3, 3},
    };
    const auto& sets = generated::access_table.permission_sets;
    ASSERT_EQ(sets.size(), expected.size());
    size_t permissions = 0, commands = 0;
    for (size_t i = 0; i < sets.size(); ++i) {
        EXPECT_EQ(sets[i].name, expected[i].name);
        EXPECT_EQ(sets[i].permissions.size(), expected[i].permissions) << expected[i].name;
        EXPECT_EQ(sets[i].commands.size(), expected[i].commands) << expected[i].name;
        EXPECT_EQ(sets[i].default_set.size(), expected[i].defaults) << expected[i].name;
        permissions += sets[i].permissions.size();
        commands += sets[i].commands.size();
    }
    EXPECT_EQ(permissions, 335u);
    EXPECT_EQ(commands, 167u);
    EXPECT_EQ(std::vector<std::string_view>(sets[0].default_set.begin(), sets[0].default_set.end()),
              (std::vector<std::string_view>{
                  "core:app:default", "core:event:default", "core:image:default",
                  "core:menu:default", "core:path:default", "core:resources:default",
                  "core:tray:default", "core:webview:default", "core:window:default"}));
    EXPECT_EQ(
        std::vector<std::string_view>(sets[11].default_set.begin(), sets[11].default_set.end()),
        (std::vector<std::string_view>{"allow-open-url", "allow-reveal-item-in-dir",
                                       "allow-default-urls"}));
}

class AccessDecision : public testing::Test {
protected:
    void SetUp() override {
        auto made = shell::TableAccessAuthority::create(generated::access_table);
        ASSERT_TRUE(made) << made.error();
        authority = std::move(*made);
        base = shell::parse_url(ERP_BASE_URL).value();
    }

    // The base URL with another scheme, or another port.
    std::string other_scheme() const {
        return (base.scheme == "https" ? "http://" : "https://") + host_port(base.port) + "/app";
    }
    std::string other_port() const {
        return base.scheme + "://" +
               host_port(base.port.empty() ? "8443" : std::to_string(std::stoi(base.port) + 1)) +
               "/app";
    }
    std::string host_port(const std::string& port) const {
        return base.host + (port.empty() ? "" : ":" + port);
    }

    static PageOrigin local() { return {PageOrigin::Kind::local, "app://localhost/widget.html"}; }
    static PageOrigin remote(std::string url) { return {PageOrigin::Kind::remote, std::move(url)}; }

    std::vector<PageOrigin> allowed_origins() const {
        const std::string b = ERP_BASE_URL;
        return {local(),
                remote(b + "/app"),
                remote(b + "/app/sales-order?name=SO-1&x=%20#details"),
                remote(b + "/"),
                remote(b),
                remote(b + "/a/b/../c?#")};
    }
    std::vector<PageOrigin> refused_origins() const {
        const std::string b = ERP_BASE_URL;
        return {remote("https://elsewhere.example/app"),
                remote(other_scheme()),
                remote(other_port()),
                remote(base.scheme + "://" + host_port(base.port) + ".elsewhere.example/app"),
                remote(b + "@elsewhere.example/app"),
                remote(b + "x/app"),
                remote("about:blank"),
                remote(""),
                remote("app://localhost/widget.html")};
    }

    std::unique_ptr<shell::TableAccessAuthority> authority;
    shell::UrlParts base;
};

TEST_F(AccessDecision, GrantsEveryKeyToTheThreeWindowsOnBothOrigins) {
    for (const auto& key : kGrantedKeys)
        for (const auto& label : kLabels)
            for (const auto& origin : allowed_origins())
                EXPECT_TRUE(authority->grants(key, label, origin))
                    << key << " " << label << " " << origin.url;
}

TEST_F(AccessDecision, RefusesEveryKeyFromOtherWindowsAndOrigins) {
    for (const auto& key : kGrantedKeys) {
        for (const auto& label : {"main", "Brelun", "brelun ", "", "zundrel_widget2"})
            for (const auto& origin : allowed_origins())
                EXPECT_FALSE(authority->grants(key, label, origin))
                    << key << " '" << label << "' " << origin.url;
        for (const auto& label : kLabels)
            for (const auto& origin : refused_origins())
                EXPECT_FALSE(authority->grants(key, label, origin))
                    << key << " " << label << " " << origin.url;
    }
}

TEST_F(AccessDecision, RefusesKnownCommandsOutsideTheTableAndKeysInOtherCase) {
    std::vector<std::string> refused;
    for (const auto& set : generated::access_table.permission_sets)
        for (auto command : set.commands) {
            const std::string key = "plugin:" + plugin_of(set.name) + "|" + std::string(command);
            if (!std::ranges::binary_search(kGrantedKeys, key)) refused.push_back(key);
        }
    EXPECT_EQ(refused.size(), 65u);
    for (const char* key :
         {"plugin:window|create", "plugin:webview|create_webview_window", "plugin:window|set_title",
          "plugin:global-shortcut|register", "plugin:opener|open_path"})
        EXPECT_TRUE(std::ranges::find(refused, key) != refused.end()) << key;
    for (const char* key : {"plugin:Window|set_size", "plugin:window|Set_size",
                            "Plugin:window|set_size", "plugin:window|set_size ", "plugin:window|",
                            "plugin:window", "", "set_size", "plugin:core:window|set_size"})
        refused.emplace_back(key);
    for (const auto& key : refused)
        for (const auto& label : kLabels)
            for (const auto& origin : allowed_origins())
                EXPECT_FALSE(authority->grants(key, label, origin))
                    << key << " " << label << " " << origin.url;
}

TEST_F(AccessDecision, DoubledKeysKeepBothPairsOfMatchingGrantsInTableOrder) {
    const auto at = ERP_BASE_URL + std::string("/app");
    EXPECT_EQ(authority->matching_grants("plugin:event|emit", "brelun", local()),
              (std::vector<std::uint16_t>{0, 0}));
    EXPECT_EQ(
        authority->matching_grants("plugin:window|outer_position", "zundrel_widget", remote(at)),
        (std::vector<std::uint16_t>{1, 1}));
    EXPECT_EQ(authority->matching_grants("plugin:window|set_size", "popover_content", remote(at)),
              (std::vector<std::uint16_t>{1}));
    EXPECT_TRUE(authority->matching_grants("plugin:window|set_size", "other", remote(at)).empty());
}

TEST_F(AccessDecision, ProgramCommandsComeFromTheSameWindowsAndOrigins) {
    for (const auto& label : kLabels) {
        for (const auto& origin : allowed_origins())
            EXPECT_TRUE(authority->accepts_program_command(label, origin));
        for (const auto& origin : refused_origins())
            EXPECT_FALSE(authority->accepts_program_command(label, origin));
    }
    EXPECT_FALSE(authority->accepts_program_command("other", local()));
    EXPECT_FALSE(
        authority->accepts_program_command("", remote(ERP_BASE_URL + std::string("/app"))));
}

TEST_F(AccessDecision, OpenerOpensOnlyMailTelephoneAndWebAddressesWithNoProgramNamed) {
    struct Case {
        std::string url;
        Program program;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"https://example.org/a?b#c", Program::none, true},
        {"http://example.org", Program::none, true},
        {"mailto:someone@example.org", Program::none, true},
        {"tel:+33123456789", Program::none, true},
        {"https://example.org/", Program::given, false},
        {"mailto:x", Program::given, false},
        {"file:///etc/passwd", Program::none, false},
        {"javascript:alert(1)", Program::none, false},
        {"ftp://example.org/", Program::none, false},
        {"HTTPS://example.org/", Program::none, false}, // the scope is case-sensitive
        {" https://example.org/", Program::none, false},
        {"https:/example.org", Program::none, false},
        {"", Program::none, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(authority->opener_allows(c.url, c.program), c.allowed) << c.url;
}

TEST(AccessRefusal, NamesTheKeyAsCalled) {
    EXPECT_EQ(shell::not_allowed_text("plugin:window|create"),
              "Command plugin:window|create not allowed by ACL");
    EXPECT_EQ(shell::not_allowed_text("load_theme"), "Command load_theme not allowed by ACL");
}

TEST(AccessAuthorityCreation, FailsOnPatternsThatDoNotCompile) {
    using namespace shell::access;
    static constexpr std::string_view bad_window[] = {"brelun["};
    static constexpr std::string_view good_window[] = {"brelun"};
    static constexpr std::uint16_t one[] = {0};
    static constexpr KeyGrants keys[] = {{"plugin:window|show", {one, 1}}};
    static constexpr ScopeEntry named[] = {{"https://*", "firefox"}};
    static constexpr GlobalScope scopes[] = {{"opener", {named, 1}, {}}};
    const GrantShape bad_glob[] = {{OriginKind::local, {}, {bad_window, 1}, {}, std::nullopt}};
    const GrantShape bad_url[] = {
        {OriginKind::remote, "https://:id.example/*", {good_window, 1}, {}, std::nullopt}};
    const GrantShape good[] = {{OriginKind::local, {}, {good_window, 1}, {}, std::nullopt}};

    EXPECT_FALSE(shell::TableAccessAuthority::create(AccessTable{bad_glob, keys, {}, {}, {}}));
    EXPECT_FALSE(shell::TableAccessAuthority::create(AccessTable{bad_url, keys, {}, {}, {}}));
    EXPECT_FALSE(shell::TableAccessAuthority::create(AccessTable{good, keys, {}, scopes, {}}));
    EXPECT_FALSE(shell::TableAccessAuthority::create(
        AccessTable{{}, keys, {}, {}, {}})); // grant names no shape
    EXPECT_TRUE(shell::TableAccessAuthority::create(AccessTable{good, keys, {}, {}, {}}));
}

TEST(AccessAuthorityDenied, DeniedGrantsRefuseWhatTheTableGrants) {
    using namespace shell::access;
    static constexpr std::string_view windows[] = {"brelun"};
    static constexpr std::uint16_t one[] = {0};
    static constexpr KeyGrants keys[] = {{"plugin:window|show", {one, 1}}};
    const GrantShape shapes[] = {{OriginKind::local, {}, {windows, 1}, {}, std::nullopt}};
    auto authority = shell::TableAccessAuthority::create(AccessTable{shapes, keys, keys, {}, {}});
    ASSERT_TRUE(authority);
    EXPECT_FALSE((*authority)
                     ->grants("plugin:window|show", "brelun",
                              {PageOrigin::Kind::local, "app://localhost/"}));
}

} // namespace
