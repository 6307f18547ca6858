#pragma once
// The argument decoder: a call's JSON argument object against a command's schema.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/commands/command.h"

namespace varnoth {

enum class Payload { json, bytes };

// Decodes in schema order and reports only the first failure, as the full text
// "invalid args `{key}` for command `{command}`: {reason}". Keys outside the schema are
// ignored.
[[nodiscard]] std::expected<Args, std::string> decode_arguments(std::string_view command,
                                                                std::span<const ArgSpec> schema,
                                                                const nlohmann::json& args, Payload payload);

} // namespace varnoth
