#pragma once
// Reading the arguments of the shell's own plug-in commands, with the same texts as the
// program's argument decoder: "invalid args `{key}` for command `{command}`: {reason}".

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::plugins {

class PluginArgs {
public:
    PluginArgs(std::string_view command, const nlohmann::json& args)
        : m_command(command), m_args(args) {}

    [[nodiscard]] std::expected<std::string, std::string> text(std::string_view key) const;
    [[nodiscard]] std::expected<std::optional<std::string>, std::string>
    optional_text(std::string_view key) const;
    [[nodiscard]] std::expected<double, std::string> number(std::string_view key) const;
    [[nodiscard]] std::expected<bool, std::string> boolean(std::string_view key) const;
    [[nodiscard]] std::expected<std::vector<std::string>, std::string>
    texts(std::string_view key) const;

private:
    [[nodiscard]] const nlohmann::json* find(std::string_view key) const;
    [[nodiscard]] std::string missing(std::string_view key) const;
    [[nodiscard]] std::string mismatch(std::string_view key, const nlohmann::json& value,
                                       std::string_view expected) const;

    std::string m_command;
    const nlohmann::json& m_args;
};

// "plugin:menu|append is not available": the answer of keys the table grants but whose
// plug-in this shell does not carry.
[[nodiscard]] std::string not_available_text(std::string_view plugin, std::string_view command);

} // namespace shell::plugins
