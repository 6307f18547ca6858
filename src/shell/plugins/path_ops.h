#pragma once
// The path plug-in's operations: lexical work on POSIX path texts (nothing touches the
// file system), and the user's base folders, the application's own named after its
// identifier.

#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell::paths {

[[nodiscard]] std::string normalize(std::string_view path);
[[nodiscard]] std::string join(std::span<const std::string> parts);
// Absolute: the parts joined from the last absolute one, else from `cwd`.
[[nodiscard]] std::string resolve(std::span<const std::string> parts, std::string_view cwd);
[[nodiscard]] std::string dirname(std::string_view path);
// The last component; `ext` removed from its end when it ends so (and is not all of it).
[[nodiscard]] std::expected<std::string, std::string> basename(std::string_view path,
                                                               std::optional<std::string_view> ext);
// The last component's extension without the dot.
[[nodiscard]] std::expected<std::string, std::string> extname(std::string_view path);
[[nodiscard]] bool is_absolute(std::string_view path);

// The user's folders by the names pages use ("home", "config", "appConfig", ...).
struct UserFolders {
    std::string home, config, data, cache, runtime, temp;
    std::map<std::string, std::string, std::less<>> special; // desktop, document, download, ...
    std::string identifier;
};

// The folder named `directory`, with `path` joined to it when given.
[[nodiscard]] std::expected<std::string, std::string>
resolve_directory(const UserFolders& folders, std::string_view directory,
                  std::optional<std::string_view> path);

} // namespace shell::paths
