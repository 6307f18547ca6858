// The widget script and the widget page repeat a few of the native side's constants: the
// widget window's label (its resize command names the window), the window's closed size
// (the script shrinks the window back to it), the launcher's id (the tray waits for it),
// the default accent of the theme record, and the theme event the page listens for. A
// change on one side alone breaks the widget window without any other test noticing;
// this reads the texts the build packed and compares them with the headers.
#include "app/identity.h"
#include "app/theme/theme_texts.h"
#include "app/widget_window/widget_window.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>

namespace {

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The literal of `var NAME = <literal>;` (a quoted text without its quotes, or a number).
std::optional<std::string> var_literal(const std::string& text, const std::string& name) {
    const std::regex re("\\bvar " + name + " = (?:'([^'\\\\]*)'|(-?[0-9]+));");
    std::smatch m;
    if (!std::regex_search(text, m, re)) return std::nullopt;
    return m[1].matched ? m[1].str() : m[2].str();
}

const nlohmann::json kDefaultRecord = nlohmann::json::parse(varnoth::kDefaultThemeRecord);

TEST(WidgetConstants, TheScriptAgreesWithTheNativeSide) {
    const std::string script = read(std::string(PAGES_DUMP_DIR) + "/zundrel-widget.js");
    const std::string closed = std::to_string(varnoth::kWidgetClosedSize);
    const std::string accent = kDefaultRecord.at("accent").get<std::string>();
    const std::pair<const char*, std::string> cases[] = {
        {"WIDGET_LABEL", varnoth::kWidgetLabel},
        {"NATIVE_CLOSED_W", closed},
        {"NATIVE_CLOSED_H", closed},
        {"HELM_ID", varnoth::kWidgetLauncherId},
        {"DEFAULT_ACCENT", accent},
    };
    for (const auto& [name, want] : cases) {
        const auto got = var_literal(script, name);
        ASSERT_TRUE(got) << name << " is no longer a plain constant of the widget script";
        EXPECT_EQ(*got, want) << name;
    }
    // The options' default accent is that constant, not a copy of its value.
    EXPECT_NE(script.find("accent: DEFAULT_ACCENT,"), std::string::npos);
}

TEST(WidgetConstants, TheWidgetPageAgreesWithTheNativeSide) {
    const std::string page = read(std::string(PAGES_DUMP_DIR) + "/widget.html");
    const auto event = var_literal(page, "THEME_EVENT");
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, varnoth::kThemeChangeEvent);
    // The record the page starts from before load_theme answers is the stored default.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        page, m,
        std::regex("var record = \\{ shape: '([^']*)', accent: '([^']*)', theme: '([^']*)' \\};")));
    EXPECT_EQ(m[1].str(), kDefaultRecord.at("shape").get<std::string>());
    EXPECT_EQ(m[2].str(), kDefaultRecord.at("accent").get<std::string>());
    EXPECT_EQ(m[3].str(), kDefaultRecord.at("theme").get<std::string>());
}

TEST(WidgetConstants, TheDeskScriptStartsFromTheDefaultAccent) {
    const std::string desk = read(DESK_INIT_SCRIPT);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(desk, m, std::regex("read\\('brelun_accent_color', '([^']*)'\\)")));
    EXPECT_EQ(m[1].str(), kDefaultRecord.at("accent").get<std::string>());
}

} // namespace
