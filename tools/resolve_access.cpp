// Build-time tool: resolves the capability description and the shell's permission sets
// (config/access) into the command access table as C++ constants.
//
//   resolve_access --cpp OUT.cpp --header OUT.h --erp-base-url URL
//                  --capability capability.json --set SET.json...
//
// Resolution: each permission of the capability is expanded into its members, in order
// (a default set expands into the permissions it lists); each allow permission adds, for
// its command, one local and then one grant per remote pattern to that command's key,
// so a repeated command gets its grants again; a deny permission does the same in the
// denied table; a scoped permission adds its entries to its plug-in's global scope. Any
// name that does not resolve stops the build: a typo must never silently drop a grant.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

struct ScopeEntry {
    std::string url;
    std::optional<std::string> program;
};

struct Scoped {
    std::vector<ScopeEntry> allow, deny;
};

struct PermissionSet {
    std::string name;
    std::vector<std::string> commands;
    std::vector<std::string> default_set;
    std::map<std::string, Scoped> scoped; // by permission name
    std::vector<std::string> scoped_order;
};

struct Options {
    std::string cpp, header, erp_base_url, capability;
    std::vector<std::string> sets;
};

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "resolve_access: " << message << "\n";
    std::exit(1);
}

json read_json(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    json value = json::parse(in, nullptr, false);
    if (value.is_discarded()) fail(path + " is not valid JSON");
    return value;
}

std::vector<std::string> strings(const json& value, const std::string& what) {
    if (!value.is_array()) fail(what + " must be a list of texts");
    std::vector<std::string> out;
    for (const auto& item : value) {
        if (!item.is_string()) fail(what + " must be a list of texts");
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::vector<ScopeEntry> scope_entries(const json& value, const std::string& what) {
    if (!value.is_array()) fail(what + " must be a list of scope entries");
    std::vector<ScopeEntry> out;
    for (const auto& item : value) {
        if (!item.is_object() || !item.contains("url") || !item["url"].is_string())
            fail(what + ": every entry needs a text \"url\"");
        ScopeEntry entry{item["url"].get<std::string>(), std::nullopt};
        if (item.contains("program")) entry.program = item["program"].get<std::string>();
        out.push_back(std::move(entry));
    }
    return out;
}

std::string hyphenated(std::string command) {
    for (char& c : command)
        if (c == '_') c = '-';
    return command;
}

// The plug-in name a set's keys carry: the core sets drop their "core:" prefix.
std::string plugin_of(const std::string& set) {
    constexpr std::string_view core = "core:";
    return set.starts_with(core) ? set.substr(core.size()) : set;
}

class Resolver {
public:
    explicit Resolver(std::map<std::string, PermissionSet> sets) : m_sets(std::move(sets)) {}

    std::vector<unsigned> shapes_local_then_remote;
    std::map<std::string, std::vector<unsigned>> granted, denied;
    std::map<std::string, Scoped> global_scopes;

    void apply(const std::string& identifier, int depth = 0) {
        if (depth > 8) fail("permission " + identifier + " refers to itself");
        const size_t colon = identifier.rfind(':');
        if (colon == std::string::npos) fail("permission " + identifier + " names no set");
        const std::string set_name = identifier.substr(0, colon);
        const std::string name = identifier.substr(colon + 1);
        const auto set = m_sets.find(set_name);
        if (set == m_sets.end()) fail("permission " + identifier + ": no set " + set_name);
        const PermissionSet& ps = set->second;
        if (name == "default") {
            for (const auto& member : ps.default_set)
                apply(member.find(':') == std::string::npos ? set_name + ":" + member : member,
                      depth + 1);
            return;
        }
        for (std::string_view prefix : {"allow-", "deny-"}) {
            if (!name.starts_with(prefix)) continue;
            const std::string wanted = name.substr(prefix.size());
            for (const auto& command : ps.commands)
                if (hyphenated(command) == wanted) {
                    auto& table = prefix == "allow-" ? granted : denied;
                    auto& grants = table["plugin:" + plugin_of(set_name) + "|" + command];
                    grants.insert(grants.end(), shapes_local_then_remote.begin(),
                                  shapes_local_then_remote.end());
                    return;
                }
        }
        const auto scoped = ps.scoped.find(name);
        if (scoped == ps.scoped.end())
            fail("permission " + identifier + " is not defined by set " + set_name);
        auto& target = global_scopes[plugin_of(set_name)];
        target.allow.insert(target.allow.end(), scoped->second.allow.begin(),
                            scoped->second.allow.end());
        target.deny.insert(target.deny.end(), scoped->second.deny.begin(),
                           scoped->second.deny.end());
    }

private:
    std::map<std::string, PermissionSet> m_sets;
};

std::string cpp_literal(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string view_list(const std::vector<std::string>& items) {
    std::string out = "{";
    for (size_t i = 0; i < items.size(); ++i)
        out += std::string(i ? ", " : "") + cpp_literal(items[i]);
    return out + "}";
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) fail("missing value after " + arg);
        const std::string value = argv[++i];
        if (arg == "--cpp")
            options.cpp = value;
        else if (arg == "--header")
            options.header = value;
        else if (arg == "--erp-base-url")
            options.erp_base_url = value;
        else if (arg == "--capability")
            options.capability = value;
        else if (arg == "--set")
            options.sets.push_back(value);
        else
            fail("unknown option " + arg);
    }
    if (options.cpp.empty() || options.header.empty() || options.capability.empty() ||
        options.sets.empty())
        fail("usage: resolve_access --cpp OUT --header OUT --erp-base-url URL --capability FILE "
             "--set FILE...");
    return options;
}

PermissionSet load_set(const std::string& path) {
    const json value = read_json(path);
    PermissionSet set;
    if (!value.contains("set") || !value["set"].is_string()) fail(path + ": no \"set\" name");
    set.name = value["set"].get<std::string>();
    set.commands = strings(value.value("commands", json::array()), path + " commands");
    set.default_set = strings(value.value("default", json::array()), path + " default");
    for (const auto& scoped : value.value("scoped", json::array())) {
        const std::string name = scoped.at("permission").get<std::string>();
        set.scoped[name] =
            Scoped{scope_entries(scoped.value("allow", json::array()), path + " " + name),
                   scope_entries(scoped.value("deny", json::array()), path + " " + name)};
        set.scoped_order.push_back(name);
    }
    return set;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

void write_file(const std::string& path, const std::string& text) {
    // Leave an unchanged output untouched so that nothing depending on it rebuilds.
    std::ifstream in(path);
    std::stringstream old;
    if (in) old << in.rdbuf();
    if (in && old.str() == text) return;
    in.close();
    std::ofstream out(path, std::ios::trunc);
    out << text;
    if (!out) fail("cannot write " + path);
}

std::string emit_grant_tables(const char* name,
                              const std::map<std::string, std::vector<unsigned>>& table) {
    if (table.empty()) return "";
    std::ostringstream out;
    out << "constexpr std::uint16_t " << name << "_grants[] = {";
    size_t count = 0;
    for (const auto& [key, grants] : table)
        for (unsigned g : grants)
            out << (count++ ? ", " : "") << g;
    out << "};\n";
    out << "constexpr KeyGrants " << name << "[] = {\n";
    size_t offset = 0;
    for (const auto& [key, grants] : table) {
        out << "    {" << cpp_literal(key) << ", {" << name << "_grants + " << offset << ", "
            << grants.size() << "}},\n";
        offset += grants.size();
    }
    out << "};\n";
    return out.str();
}

std::string span_of(const std::string& array, size_t size) {
    return size ? "{" + array + ", " + std::to_string(size) + "}" : "{}";
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);

    std::map<std::string, PermissionSet> sets;
    std::vector<std::string> set_order;
    for (const auto& path : options.sets) {
        PermissionSet set = load_set(path);
        if (sets.contains(set.name)) fail("set " + set.name + " is defined twice");
        set_order.push_back(set.name);
        sets.emplace(set.name, std::move(set));
    }
    std::sort(set_order.begin(), set_order.end());

    const json capability = read_json(options.capability);
    const auto windows = strings(capability.value("windows", json::array()), "capability windows");
    const auto webviews =
        strings(capability.value("webviews", json::array()), "capability webviews");
    std::vector<std::string> remote_patterns;
    if (capability.contains("remote"))
        for (const auto& url :
             strings(capability["remote"].value("urls", json::array()), "capability remote urls"))
            remote_patterns.push_back(replaced(url, "{erp-base-url}", options.erp_base_url));
    const bool local = capability.value("local", false);

    Resolver resolver(sets);
    // Shape 0 is the local one when pages of the local origin are allowed; then one per
    // remote pattern, in the description's order.
    unsigned next_shape = 0;
    if (local) resolver.shapes_local_then_remote.push_back(next_shape++);
    for (size_t i = 0; i < remote_patterns.size(); ++i)
        resolver.shapes_local_then_remote.push_back(next_shape++);
    if (next_shape == 0) fail("the capability allows pages of no origin");
    if (windows.empty() && webviews.empty()) fail("the capability names no window");
    for (const auto& permission :
         strings(capability.value("permissions", json::array()), "capability permissions"))
        resolver.apply(permission);

    std::ostringstream cpp;
    cpp << "// Generated by resolve_access from config/access; do not edit.\n"
        << "#include \"access_table_data.h\"\n\n"
        << "namespace generated {\nnamespace {\n\nusing namespace shell::access;\n\n";
    cpp << "constexpr std::string_view windows[] = " << view_list(windows) << ";\n";
    if (!webviews.empty())
        cpp << "constexpr std::string_view webviews[] = " << view_list(webviews) << ";\n";
    const std::string webview_span = span_of("webviews", webviews.size());
    const std::string window_span = span_of("windows", windows.size());
    cpp << "constexpr GrantShape shapes[] = {\n";
    if (local)
        cpp << "    {OriginKind::local, {}, " << window_span << ", " << webview_span
            << ", std::nullopt},\n";
    for (const auto& pattern : remote_patterns)
        cpp << "    {OriginKind::remote, " << cpp_literal(pattern) << ", " << window_span << ", "
            << webview_span << ", std::nullopt},\n";
    cpp << "};\n\n";
    cpp << emit_grant_tables("commands", resolver.granted) << "\n";
    cpp << emit_grant_tables("denied", resolver.denied) << "\n";

    size_t scope_index = 0;
    std::ostringstream scopes;
    scopes << "constexpr GlobalScope global_scopes[] = {\n";
    for (const auto& [plugin, scoped] : resolver.global_scopes) {
        for (const char* side : {"allow", "deny"}) {
            const auto& entries = std::string(side) == "allow" ? scoped.allow : scoped.deny;
            if (entries.empty()) continue;
            cpp << "constexpr ScopeEntry scope" << scope_index << "_" << side << "[] = {\n";
            for (const auto& e : entries)
                cpp << "    {" << cpp_literal(e.url) << ", "
                    << (e.program ? cpp_literal(*e.program) : std::string("std::nullopt"))
                    << "},\n";
            cpp << "};\n";
        }
        const std::string prefix = "scope" + std::to_string(scope_index);
        scopes << "    {" << cpp_literal(plugin) << ", "
               << span_of(prefix + "_allow", scoped.allow.size()) << ", "
               << span_of(prefix + "_deny", scoped.deny.size()) << "},\n";
        ++scope_index;
    }
    scopes << "};\n\n";
    if (scope_index) cpp << scopes.str();

    size_t set_index = 0;
    std::ostringstream set_table;
    set_table << "constexpr PermissionSet permission_sets[] = {\n";
    for (const auto& name : set_order) {
        const PermissionSet& set = sets.at(name);
        std::vector<std::string> permissions;
        for (const auto& command : set.commands) {
            permissions.push_back("allow-" + hyphenated(command));
            permissions.push_back("deny-" + hyphenated(command));
        }
        permissions.insert(permissions.end(), set.scoped_order.begin(), set.scoped_order.end());
        const std::string p = "set" + std::to_string(set_index);
        if (!set.commands.empty())
            cpp << "constexpr std::string_view " << p << "_commands[] = " << view_list(set.commands)
                << ";\n";
        if (!permissions.empty())
            cpp << "constexpr std::string_view " << p
                << "_permissions[] = " << view_list(permissions) << ";\n";
        if (!set.default_set.empty())
            cpp << "constexpr std::string_view " << p
                << "_default[] = " << view_list(set.default_set) << ";\n";
        set_table << "    {" << cpp_literal(name) << ", "
                  << span_of(p + "_commands", set.commands.size()) << ", "
                  << span_of(p + "_permissions", permissions.size()) << ", "
                  << span_of(p + "_default", set.default_set.size()) << "},\n";
        ++set_index;
    }
    set_table << "};\n\n";
    cpp << set_table.str();

    auto span_or_empty = [](const std::string& array, bool empty) {
        return empty ? std::string("{}") : std::string(array);
    };
    cpp << "} // namespace\n\n"
        << "constinit const AccessTable access_table{"
        << "shapes"
        << ", " << span_or_empty("commands", resolver.granted.empty()) << ", "
        << span_or_empty("denied", resolver.denied.empty()) << ", "
        << span_or_empty("global_scopes", scope_index == 0) << ", permission_sets};\n\n"
        << "} // namespace generated\n";

    std::ostringstream header;
    header
        << "#pragma once\n// Generated by resolve_access from config/access; do not edit.\n\n"
        << "#include \"shell/core/access_table.h\"\n\n"
        << "namespace generated {\n"
        << "// The command access table with the opener's scope and the shell's permission sets.\n"
        << "extern const shell::access::AccessTable access_table;\n"
        << "} // namespace generated\n";

    write_file(options.cpp, cpp.str());
    write_file(options.header, header.str());
    return 0;
}
