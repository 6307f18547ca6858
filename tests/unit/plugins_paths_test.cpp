// The path plug-in's operations.
#include "shell/plugins/path_ops.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace shell::paths;

TEST(PathOps, NormalizeJoinAndResolveWorkOnTheTextAlone) {
    const std::pair<const char*, const char*> normalized[] = {
        {"", "."},           {"/", "/"},
        {"//a///b", "/a/b"}, {"/a/./b/../c", "/a/c"},
        {"/../a", "/a"},     {"a/../../b", "../b"},
        {"a/b/", "a/b/"},    {"./", "./"},
        {"a/..", "."},
    };
    for (const auto& [in, out] : normalized)
        EXPECT_EQ(normalize(in), out) << in;

    EXPECT_EQ(join(std::vector<std::string>{"/a", "b", "../c"}), "/a/c");
    EXPECT_EQ(join(std::vector<std::string>{"a", "", "/b"}), "a/b");
    EXPECT_EQ(join(std::vector<std::string>{}), ".");
    EXPECT_EQ(resolve(std::vector<std::string>{"a", "/b", "c/"}, "/cwd"), "/b/c");
    EXPECT_EQ(resolve(std::vector<std::string>{"a", "../b"}, "/cwd"), "/cwd/b");
    EXPECT_EQ(resolve(std::vector<std::string>{}, "/cwd"), "/cwd");
}

TEST(PathOps, NamePartsOfAPath) {
    const std::pair<const char*, const char*> dirs[] = {
        {"/a/b", "/a"}, {"/a/b/", "/a"}, {"/a", "/"},  {"a", "."},
        {"", "."},      {"/", "/"},      {"a//b", "a"}};
    for (const auto& [in, out] : dirs)
        EXPECT_EQ(dirname(in), out) << in;

    EXPECT_EQ(basename("/a/b.txt", std::nullopt).value(), "b.txt");
    EXPECT_EQ(basename("/a/b.txt/", ".txt").value(), "b");
    EXPECT_EQ(basename("/a/.txt", ".txt").value(), ".txt"); // the suffix is not the whole name
    EXPECT_FALSE(basename("/", std::nullopt));
    EXPECT_FALSE(basename("", std::nullopt));

    EXPECT_EQ(extname("/a/b.tar.gz").value(), "gz");
    for (const char* none : {"/a/b", "/a/.hidden", "/a/b.", "/a.d/b", ".."})
        EXPECT_FALSE(extname(none)) << none;
    EXPECT_TRUE(is_absolute("/a"));
    EXPECT_FALSE(is_absolute("a/b"));
}

TEST(PathOps, NamedFoldersAndTheApplicationsOwn) {
    UserFolders f;
    f.home = "/home/u";
    f.config = "/home/u/.config";
    f.data = "/home/u/.local/share";
    f.cache = "/home/u/.cache";
    f.temp = "/tmp";
    f.special = {{"download", "/home/u/Downloads"}, {"video", ""}};
    f.identifier = "net.example.app";
    const std::pair<const char*, const char*> cases[] = {
        {"home", "/home/u"},
        {"appConfig", "/home/u/.config/net.example.app"},
        {"appData", "/home/u/.local/share/net.example.app"},
        {"appLocalData", "/home/u/.local/share/net.example.app"},
        {"appCache", "/home/u/.cache/net.example.app"},
        {"appLog", "/home/u/.local/share/net.example.app/logs"},
        {"download", "/home/u/Downloads"},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(resolve_directory(f, name, std::nullopt).value(), path) << name;
    EXPECT_EQ(resolve_directory(f, "appConfig", "theme/x.json").value(),
              "/home/u/.config/net.example.app/theme/x.json");
    EXPECT_EQ(resolve_directory(f, "nowhere", std::nullopt).error(),
              "unknown base directory `nowhere`");
    EXPECT_EQ(resolve_directory(f, "runtime", std::nullopt).error(),
              "the directory `runtime` is not known on this system");
    EXPECT_FALSE(resolve_directory(f, "video", std::nullopt));
    EXPECT_FALSE(resolve_directory(f, "AppConfig", std::nullopt)); // names are case-sensitive
}

} // namespace
