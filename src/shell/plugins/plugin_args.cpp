#include "shell/plugins/plugin_args.h"

namespace shell::plugins {
namespace {

std::string describe(const nlohmann::json& v) {
    switch (v.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "boolean `" + v.dump() + "`";
    case nlohmann::json::value_t::string:
        return "string " + v.dump();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float:
        return "floating point `" + v.dump() + "`";
    case nlohmann::json::value_t::array:
        return "sequence";
    case nlohmann::json::value_t::object:
        return "map";
    default:
        return "value";
    }
}

} // namespace

const nlohmann::json* PluginArgs::find(std::string_view key) const {
    if (!m_args.is_object()) return nullptr;
    const auto it = m_args.find(key);
    return it == m_args.end() ? nullptr : &*it;
}

std::string PluginArgs::missing(std::string_view key) const {
    return "invalid args `" + std::string(key) + "` for command `" + m_command + "`: command " +
           m_command + " missing required key " + std::string(key);
}

std::string PluginArgs::mismatch(std::string_view key, const nlohmann::json& value,
                                 std::string_view expected) const {
    return "invalid args `" + std::string(key) + "` for command `" + m_command +
           "`: invalid type: " + describe(value) + ", expected " + std::string(expected);
}

std::expected<std::string, std::string> PluginArgs::text(std::string_view key) const {
    const nlohmann::json* v = find(key);
    if (!v || v->is_null()) return std::unexpected(missing(key));
    if (!v->is_string()) return std::unexpected(mismatch(key, *v, "a string"));
    return v->get<std::string>();
}

std::expected<std::optional<std::string>, std::string>
PluginArgs::optional_text(std::string_view key) const {
    const nlohmann::json* v = find(key);
    if (!v || v->is_null()) return std::optional<std::string>();
    if (!v->is_string()) return std::unexpected(mismatch(key, *v, "a string"));
    return std::optional<std::string>(v->get<std::string>());
}

std::expected<double, std::string> PluginArgs::number(std::string_view key) const {
    const nlohmann::json* v = find(key);
    if (!v || v->is_null()) return std::unexpected(missing(key));
    if (!v->is_number()) return std::unexpected(mismatch(key, *v, "a number"));
    return v->get<double>();
}

std::expected<bool, std::string> PluginArgs::boolean(std::string_view key) const {
    const nlohmann::json* v = find(key);
    if (!v || v->is_null()) return std::unexpected(missing(key));
    if (!v->is_boolean()) return std::unexpected(mismatch(key, *v, "a boolean"));
    return v->get<bool>();
}

std::expected<std::vector<std::string>, std::string> PluginArgs::texts(std::string_view key) const {
    const nlohmann::json* v = find(key);
    if (!v || v->is_null()) return std::unexpected(missing(key));
    if (!v->is_array()) return std::unexpected(mismatch(key, *v, "a sequence of strings"));
    std::vector<std::string> out;
    for (const auto& item : *v) {
        if (!item.is_string()) return std::unexpected(mismatch(key, item, "a string"));
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::string not_available_text(std::string_view plugin, std::string_view command) {
    return "plugin:" + std::string(plugin) + "|" + std::string(command) + " is not available";
}

} // namespace shell::plugins
