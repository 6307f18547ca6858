#pragma once
// Where the theme file lives: "brelun/theme.json" in the user configuration directory,
// or in the working directory when the user has none.

#include <filesystem>
#include <optional>
#include <string>

namespace varnoth {

// What the location depends on, as found at the time of the call.
struct UserDirectories {
    std::optional<std::string> xdg_config_home;    // the variable's value, when set
    std::optional<std::string> home;               // the variable's value, when set
    std::optional<std::string> user_database_home; // the real user's entry, when readable
};

// XDG_CONFIG_HOME when absolute, else HOME (when not empty, even relative) + ".config",
// else the user database's home + ".config", else "."; then "brelun/theme.json".
[[nodiscard]] std::filesystem::path theme_path_from(const UserDirectories& directories);

// theme_path_from for the environment and user database of this moment: worked out on
// every call, so that a change of XDG_CONFIG_HOME or HOME is seen by the next command.
// Never fails.
[[nodiscard]] std::filesystem::path theme_path();

} // namespace varnoth
