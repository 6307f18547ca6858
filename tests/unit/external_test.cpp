// External opening: which addresses pass the scheme checks, and how the desktop opener
// commands are started (recorded by stand-ins on a PATH of the test's own).
#include "app/external/address_check.h"
#include "app/external/desktop_opener.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct AddressCase {
    const char* name;
    const char* url;
    bool accepted;
    const char* outcome; // the address to open, or the refusal
};

void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << c.name;
}

class ExternalAddressCheck : public testing::TestWithParam<AddressCase> {};

TEST_P(ExternalAddressCheck, DecidesAsTheRulesSay) {
    const auto& c = GetParam();
    auto checked = varnoth::check_external_address(c.url);
    ASSERT_EQ(checked.has_value(), c.accepted) << (checked ? *checked : checked.error());
    EXPECT_EQ(checked ? *checked : checked.error(), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExternalAddressCheck,
    testing::Values(
        AddressCase{"web", "https://example.com/a?b#c", true, "https://example.com/a?b#c"},
        AddressCase{"case_kept", "HTTPS://Example.COM/A", true, "HTTPS://Example.COM/A"},
        AddressCase{"mail_trimmed", "  mailto:a@b.c\n\t", true, "mailto:a@b.c"},
        AddressCase{"unicode_blanks_trimmed", "\u3000tel:+33123\u00a0\u2029", true, "tel:+33123"},
        AddressCase{"leading_digit", "1abc:x", true, "1abc:x"},
        AddressCase{"scheme_punctuation", "a+b-c.d:x", true, "a+b-c.d:x"},
        AddressCase{"bare_host", "example.com", false, "adresse vide ou sans schéma"},
        AddressCase{"empty", "", false, "adresse vide ou sans schéma"},
        AddressCase{"blanks_only", " \t\u00a0", false, "adresse vide ou sans schéma"},
        AddressCase{"colon_first", ":x", false, "adresse vide ou sans schéma"},
        AddressCase{"colon_after_blank", " :x", false, "adresse vide ou sans schéma"},
        AddressCase{"javascript_any_case", "JavaScript:alert(1)", false,
                    "schéma non autorisé : javascript"},
        AddressCase{"javascript_after_blank", " javascript:x", false,
                    "schéma non autorisé : javascript"},
        AddressCase{"data_upper", "DATA:text/html,<b>", false, "schéma non autorisé : data"},
        AddressCase{"vbscript", "vbscript:x", false, "schéma non autorisé : vbscript"},
        AddressCase{"file", "file:///etc/passwd", false, "schéma non autorisé : file"},
        AddressCase{"blob", "blob:https://x/1", false, "schéma non autorisé : blob"},
        AddressCase{"blank_in_scheme", "java script:x", false, "schéma invalide"},
        AddressCase{"blank_before_colon", "javascript :x", false, "schéma invalide"},
        AddressCase{"underscore", "my_app:x", false, "schéma invalide"},
        AddressCase{"non_ascii_letter", "é:x", false, "schéma invalide"},
        AddressCase{"non_ascii_lower_case_kept", "JAVASCRİPT:x", false, "schéma invalide"}),
    [](const auto& info) { return std::string(info.param.name); });

// What one stand-in recorded about how it was started.
struct Started {
    std::string command;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> facts;
};

class DesktopOpener : public testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/opener-test.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_root = name;
        fs::create_directories(m_root / "bin");
        fs::create_directories(m_root / "records");
        const char* path = std::getenv("PATH");
        m_old_path = path ? path : "";
        setenv("PATH", (m_root / "bin").c_str(), 1);
        setenv("OPENER_RECORD_DIR", (m_root / "records").c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", m_old_path.c_str(), 1);
        unsetenv("OPENER_RECORD_DIR");
        unsetenv("OPENER_PROBE_FD");
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    void install(const std::string& command) {
        fs::create_symlink(OPENER_STAND_IN, m_root / "bin" / command);
    }
    // A file by that name that cannot be executed.
    void install_unexecutable(const std::string& command) {
        std::ofstream(m_root / "bin" / command) << "#!/bin/sh\n";
        fs::permissions(m_root / "bin" / command, fs::perms::owner_read | fs::perms::owner_write);
    }

    // The opener starts detached, so its record comes in its own time.
    Started wait_for_start() {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < give_up) {
            for (const auto& entry : fs::directory_iterator(m_root / "records"))
                if (entry.path().extension() == ".done") return read_record(entry.path());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no opener command recorded its start";
        return {};
    }

    static Started read_record(const fs::path& done) {
        Started started;
        started.command = done.stem().stem().string();
        std::ifstream facts(done);
        for (std::string line; std::getline(facts, line);)
            if (auto eq = line.find('='); eq != std::string::npos)
                started.facts[line.substr(0, eq)] = line.substr(eq + 1);
        std::ifstream args(fs::path(done).replace_extension(".args"), std::ios::binary);
        for (std::string argument; std::getline(args, argument, '\0');)
            started.arguments.push_back(argument);
        return started;
    }

    fs::path m_root;
    std::string m_old_path;
};

TEST_F(DesktopOpener, StartsXdgOpenDetachedWithTheAddressAsOneArgument) {
    for (const char* command : {"xdg-open", "gio", "gnome-open", "kde-open"})
        install(command);
    // A descriptor of ours that a started program must not keep.
    int probe = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(probe, 0);
    setenv("OPENER_PROBE_FD", std::to_string(probe).c_str(), 1);

    const std::string address = "https://x/?a=1&b=$(touch pwned);`id` 'q' \"d\" | > *";
    ASSERT_TRUE(varnoth::open_with_default_handler(address).has_value());
    Started started = wait_for_start();
    ::close(probe);

    EXPECT_EQ(started.command, "xdg-open");
    EXPECT_EQ(started.arguments, std::vector<std::string>{address});
    EXPECT_EQ(started.facts["stdin"], "/dev/null");
    EXPECT_EQ(started.facts["stdout"], "/dev/null");
    EXPECT_EQ(started.facts["stderr"], "/dev/null");
    EXPECT_NE(started.facts["session"], std::to_string(getsid(0))) << "not in a session of its own";
    EXPECT_NE(started.facts["parent"], std::to_string(getpid())) << "left for us to reap";
    EXPECT_EQ(started.facts["probe"], "absent");
}

struct FallbackCase {
    const char* name;
    std::vector<const char*> installed;
    std::vector<const char*> unexecutable;
    const char* address;
    const char* command;
    std::vector<std::string> arguments;
};

void PrintTo(const FallbackCase& c, std::ostream* out) {
    *out << c.name;
}

class DesktopOpenerFallback : public DesktopOpener,
                              public testing::WithParamInterface<FallbackCase> {};

TEST_P(DesktopOpenerFallback, StartsTheFirstOpenerThatStarts) {
    const auto& c = GetParam();
    for (const char* command : c.installed)
        install(command);
    for (const char* command : c.unexecutable)
        install_unexecutable(command);
    ASSERT_TRUE(varnoth::open_with_default_handler(c.address).has_value());
    Started started = wait_for_start();
    EXPECT_EQ(started.command, c.command);
    EXPECT_EQ(started.arguments, c.arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopOpenerFallback,
    testing::Values(
        FallbackCase{"xdg_open_dash", {"xdg-open", "gio"}, {}, "-x:y", "xdg-open", {"./-x:y"}},
        FallbackCase{"gio",
                     {"gio", "gnome-open", "kde-open"},
                     {},
                     "mailto:a@b.c",
                     "gio",
                     {"open", "mailto:a@b.c"}},
        FallbackCase{"gio_no_dot_slash", {"gio"}, {}, "-x:y", "gio", {"open", "-x:y"}},
        FallbackCase{
            "gnome_open", {"gnome-open", "kde-open"}, {}, "tel:1", "gnome-open", {"tel:1"}},
        FallbackCase{"kde_open", {"kde-open"}, {}, "tel:1", "kde-open", {"--", "tel:1"}},
        FallbackCase{
            "unexecutable_passed_over", {"gio"}, {"xdg-open"}, "tel:1", "gio", {"open", "tel:1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopOpener, FailsWithTheLastAttemptsErrorWhenNoneStarts) {
    auto opened = varnoth::open_with_default_handler("https://x/");
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), "No such file or directory (os error 2)");

    install_unexecutable("kde-open"); // the last one tried
    opened = varnoth::open_with_default_handler("https://x/");
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), "Permission denied (os error 13)");
}

} // namespace
