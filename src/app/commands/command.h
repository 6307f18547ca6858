#pragma once
// What a page command is made of: its name, where it runs, its argument schema and its
// body. The dispatcher's table (command_table.cpp) lists the commands as data.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/reply.h"

namespace shell {
class App;
}

namespace varnoth {

enum class Runs { sync, task };
enum class ArgType { text, optional_text, number, text_map };

struct ArgSpec {
    std::string_view key;
    ArgType type;
};

using TextMap = std::map<std::string, std::string>;
using ArgValue = std::variant<std::string, std::optional<std::string>, double, TextMap>;

// The decoded arguments of one call, by key. Only keys of the command's schema are here,
// each with the type the schema gives it.
class Args {
public:
    void set(std::string_view key, ArgValue value) { m_values.insert_or_assign(std::string(key), std::move(value)); }

    [[nodiscard]] const std::string& text(std::string_view key) const;
    [[nodiscard]] const std::optional<std::string>& optional_text(std::string_view key) const;
    [[nodiscard]] double number(std::string_view key) const;
    [[nodiscard]] const TextMap& text_map(std::string_view key) const;

private:
    std::map<std::string, ArgValue, std::less<>> m_values;
};

// Who called: the label of the calling window, and the application (GUI thread only:
// a task posts to the GUI thread with shell::post_to_main before it touches `app`).
struct CommandContext {
    std::string window_label;
    shell::App* app = nullptr;
    // The call's place in the order the GUI thread received the calls (tasks may finish
    // in any order; a body that must not let an older call undo a newer one compares it).
    std::uint64_t sequence = 0;
};

using CommandResult = std::expected<nlohmann::json, std::string>;

// A body answers through the reply, exactly once: before it returns (sync commands) or
// later, from any thread (tasks).
using CommandBody = std::function<void(Args, CommandContext, shell::Reply)>;

// Adapts a body that returns its result into one that answers through the reply.
CommandBody returning(std::function<CommandResult(const Args&, const CommandContext&)> body);

struct Command {
    std::string_view name;
    Runs runs;
    std::vector<ArgSpec> schema;
    CommandBody body;
};

} // namespace varnoth
