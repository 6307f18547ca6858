#pragma once
// The resolved access rules as constant data: the command access table, the denied
// commands, the global scopes (the opener's address scope) and the shell's permission
// sets. The build generates one AccessTable from config/access; everything it points to
// is static, so an AccessTable is only ever referenced, never copied deeply.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace shell::access {

enum class OriginKind : std::uint8_t { local, remote };

// Where and from which windows a grant holds. Every grant of a table is one of a few
// distinct shapes; the table lists each shape once and the keys refer to them by index.
struct GrantShape {
    OriginKind origin = OriginKind::local;
    std::string_view url_pattern;               // remote only: a URL Pattern text
    std::span<const std::string_view> windows;  // glob patterns over the window label
    std::span<const std::string_view> webviews; // glob patterns over the web view label
    std::optional<std::uint32_t> scope;         // a command scope; none in this program
};

// One key of the table with its grants, in resolution order (indices into `shapes`).
struct KeyGrants {
    std::string_view key; // "plugin:<plug-in>|<command>"
    std::span<const std::uint16_t> grants;
};

// One entry of a scope: a glob over a whole address, optionally naming the one program
// that may open it.
struct ScopeEntry {
    std::string_view url;
    std::optional<std::string_view> program;
};

struct GlobalScope {
    std::string_view plugin; // "opener"
    std::span<const ScopeEntry> allow;
    std::span<const ScopeEntry> deny;
};

// One of the shell's named permission sets, as it defines them. They decide nothing at
// run time; the authority carries them so that the whole definition travels together.
struct PermissionSet {
    std::string_view name; // "core:window"
    std::span<const std::string_view> commands;
    std::span<const std::string_view>
        permissions; // "allow-x" and "deny-x" per command, then the scoped ones
    std::span<const std::string_view> default_set;
};

struct AccessTable {
    std::span<const GrantShape> shapes;
    std::span<const KeyGrants> commands; // sorted by key, byte order
    std::span<const KeyGrants> denied;   // sorted by key, byte order
    std::span<const GlobalScope> global_scopes;
    std::span<const PermissionSet> permission_sets;
};

} // namespace shell::access
