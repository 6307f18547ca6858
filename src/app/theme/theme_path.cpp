// The theme file's location from XDG_CONFIG_HOME, HOME and the user database.
#include "app/theme/theme_path.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace varnoth {
namespace {

// The home folder of the real user's entry in the user database.
std::optional<std::string> user_database_home() {
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
        return std::string(found->pw_dir);
    }
}

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool present(const std::optional<std::string>& value) {
    return value && !value->empty();
}

} // namespace

std::filesystem::path theme_path_from(const UserDirectories& directories) {
    std::filesystem::path folder = ".";
    if (directories.xdg_config_home && directories.xdg_config_home->starts_with('/'))
        folder = *directories.xdg_config_home;
    else if (present(directories.home))
        folder = std::filesystem::path(*directories.home) / ".config";
    else if (present(directories.user_database_home))
        folder = std::filesystem::path(*directories.user_database_home) / ".config";
    return folder / "brelun" / "theme.json";
}

std::filesystem::path theme_path() {
    UserDirectories directories{environment_value("XDG_CONFIG_HOME"), environment_value("HOME"),
                                std::nullopt};
    // The user database is asked only when HOME does not settle it.
    if (!present(directories.home)) directories.user_database_home = user_database_home();
    return theme_path_from(directories);
}

} // namespace varnoth
