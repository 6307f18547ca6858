#include "shell/plugins/path_ops.h"

#include <vector>

namespace shell::paths {
namespace {

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start) out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string_view last_component(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

bool is_absolute(std::string_view path) {
    return path.starts_with('/');
}

// "." parts go, ".." takes back the part before it (above the root it is dropped; in a
// relative path it stays), runs of "/" become one; a trailing "/" is kept.
std::string normalize(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = is_absolute(path);
    std::vector<std::string_view> kept;
    for (auto part : components(path)) {
        if (part == ".") continue;
        if (part == "..") {
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!absolute)
                kept.push_back(part);
            continue;
        }
        kept.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i) out += '/';
        out += kept[i];
    }
    if (out.empty()) out = ".";
    if (path.ends_with('/') && !out.ends_with('/')) out += '/';
    return out;
}

std::string join(std::span<const std::string> parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return normalize(joined);
}

std::string resolve(std::span<const std::string> parts, std::string_view cwd) {
    std::string resolved;
    for (auto it = parts.rbegin(); it != parts.rend() && !is_absolute(resolved); ++it) {
        if (it->empty()) continue;
        resolved = resolved.empty() ? *it : *it + "/" + resolved;
    }
    if (!is_absolute(resolved))
        resolved = std::string(cwd) + (resolved.empty() ? "" : "/" + resolved);
    std::string out = normalize(resolved);
    if (out.size() > 1 && out.ends_with('/')) out.pop_back();
    return out;
}

std::string dirname(std::string_view path) {
    if (path.empty()) return ".";
    while (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    std::string_view parent = path.substr(0, slash);
    while (parent.size() > 1 && parent.ends_with('/'))
        parent.remove_suffix(1);
    return std::string(parent);
}

std::expected<std::string, std::string> basename(std::string_view path,
                                                 std::optional<std::string_view> ext) {
    std::string_view name = last_component(path);
    if (name.empty() || name == "/" || name == "..")
        return std::unexpected("the path `" + std::string(path) + "` has no file name");
    if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext))
        name.remove_suffix(ext->size());
    return std::string(name);
}

std::expected<std::string, std::string> extname(std::string_view path) {
    const std::string_view name = last_component(path);
    const size_t dot = name.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (name == ".." || dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return std::unexpected("the path `" + std::string(path) + "` has no extension");
    return std::string(name.substr(dot + 1));
}

std::expected<std::string, std::string> resolve_directory(const UserFolders& f,
                                                          std::string_view directory,
                                                          std::optional<std::string_view> path) {
    auto app = [&](const std::string& base, std::string_view below = {}) {
        if (base.empty()) return std::string();
        std::string out = base + "/" + f.identifier;
        if (!below.empty()) out += "/" + std::string(below);
        return out;
    };
    std::string base;
    bool known = true;
    if (directory == "home")
        base = f.home;
    else if (directory == "config")
        base = f.config;
    else if (directory == "data" || directory == "localData")
        base = f.data;
    else if (directory == "cache")
        base = f.cache;
    else if (directory == "runtime")
        base = f.runtime;
    else if (directory == "temp")
        base = f.temp;
    else if (directory == "font")
        base = f.data.empty() ? "" : f.data + "/fonts";
    else if (directory == "appConfig")
        base = app(f.config);
    else if (directory == "appData" || directory == "appLocalData")
        base = app(f.data);
    else if (directory == "appCache")
        base = app(f.cache);
    else if (directory == "appLog")
        base = app(f.data, "logs");
    else if (auto it = f.special.find(directory); it != f.special.end())
        base = it->second;
    else
        known = false;
    if (!known) return std::unexpected("unknown base directory `" + std::string(directory) + "`");
    if (base.empty())
        return std::unexpected("the directory `" + std::string(directory) +
                               "` is not known on this system");
    if (!path || path->empty()) return normalize(base);
    const std::string parts[] = {base, std::string(*path)};
    return join(parts);
}

} // namespace shell::paths
