// The four window-control commands: their table rows, the exact JSON of the records and
// what each body answers, against a fake X server.
#include "app/commands/window_control.h"
#include "fake_x_server.h"

#include <gtest/gtest.h>

namespace varnoth {
namespace {

using namespace std::string_literals;

// The table is built once and kept for the whole process, so the returned reference stays valid.
// An unknown name has no row to refer to, so the failure is recorded and the process aborts.
const Command& command(std::string_view name) {
    static const auto commands = window_control_commands();
    for (const auto& c : commands)
        if (c.name == name) return c;
    ADD_FAILURE() << "no command " << name;
    std::abort();
}

// Runs a body with the given arguments and returns what it answered.
shell::Outcome call(std::string_view name, Args args = {}) {
    // The sink captures this local by reference, so a body must answer before it returns; that
    // holds for commands that run as Runs::sync.
    std::optional<shell::Outcome> outcome;
    command(name).body(std::move(args), CommandContext{},
                       shell::Reply::to([&](shell::Outcome o) { outcome = std::move(o); }));
    EXPECT_TRUE(outcome.has_value()) << name << " did not answer before returning";
    // The default outcome keeps the test going after the failed check above, without reading an
    // empty optional.
    return outcome.value_or(shell::Outcome{});
}

// The C++ type of a value selects the ArgValue alternative, so a title has to be passed as
// std::optional<std::string> even when it is present.
Args args(std::initializer_list<std::pair<std::string_view, ArgValue>> values) {
    Args out;
    for (auto& [key, value] : values)
        out.set(key, value);
    return out;
}

TEST(WindowControlCommands, RowsAreSyncWithTheirArgumentsInDecodingOrder) {
    const auto commands = window_control_commands();
    ASSERT_EQ(commands.size(), 4u);
    std::vector<std::string_view> names;
    for (const auto& c : commands) {
        names.push_back(c.name);
        EXPECT_EQ(c.runs, Runs::sync) << c.name;
    }
    // Compares the whole list, so a reordered row fails as well as a renamed one.
    EXPECT_EQ(names, (std::vector<std::string_view>{"os_list_windows", "os_front_window",
                                                    "os_focus_window", "os_place_window"}));
    EXPECT_TRUE(command("os_list_windows").schema.empty());
    EXPECT_TRUE(command("os_front_window").schema.empty());
    const auto& focus = command("os_focus_window").schema;
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0].key, "app");
    EXPECT_EQ(focus[0].type, ArgType::text);
    EXPECT_EQ(focus[1].key, "title");
    EXPECT_EQ(focus[1].type, ArgType::optional_text);
    const auto& place = command("os_place_window").schema;
    ASSERT_EQ(place.size(), 2u);
    EXPECT_EQ(place[0].key, "app");
    EXPECT_EQ(place[1].key, "preset");
    EXPECT_EQ(place[1].type, ArgType::text);
}

TEST(WindowControlJson, CompactInFieldOrderWithOnlyTheRequiredEscapes) {
    EXPECT_EQ(window_infos_json({}), "[]");
    EXPECT_EQ(window_infos_json({{"XTerm", "a"}, {"Zed", "b"}}),
              R"([{"app":"XTerm","title":"a"},{"app":"Zed","title":"b"}])");
    EXPECT_EQ(front_info_json({"Zed", "t", "", true}),
              R"({"app":"Zed","title":"t","url":"","restored":true})");
    EXPECT_EQ(front_info_json({"", "", "", false}),
              R"({"app":"","title":"","url":"","restored":false})");

    struct Case {
        std::string title, json;
    } cases[] = {
        {"say \"hi\"", R"(say \"hi\")"},
        {"C:\\dir", R"(C:\\dir)"},
        {"\b\t\n\f\r", R"(\b\t\n\f\r)"},
        {"\x01\x1f"s + std::string(1, '\0'), R"(\u0001\u001f\u0000)"},
        {"\x7f/été \U0001F600\u2028", "\x7f/été \U0001F600\u2028"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window_infos_json({{"A", c.title}}),
                  R"([{"app":"A","title":")" + c.json + R"("}])")
            << c.json;
}

class WindowControlBodies : public ::testing::Test {
protected:
    // The server member is declared before the ScopedEnv members and so is constructed first,
    // which lets display() be used in this list. The Wayland variables get no value here; the
    // Wayland test adds its own.
    WindowControlBodies()
        : m_display("DISPLAY", server.display()), m_wayland("WAYLAND_DISPLAY", std::nullopt),
          m_session("XDG_SESSION_TYPE", std::nullopt),
          m_authority("XAUTHORITY", "/nonexistent/osctl-test-authority") {}
    // Runs after each test of the fixture: a command must not leave a connection to the X server
    // open.
    void TearDown() override { EXPECT_TRUE(server.all_connections_closed()); }

    // WM_CLASS holds two zero-terminated strings, instance and class, and the commands report the
    // second: "t\0Term\0" is listed as Term. Callers need the s suffix, or the text would stop at
    // the first zero.
    fake_x::Window window(const std::string& wm_class, const std::string& title) {
        auto w = server.add_window();
        server.set_text_property(w, "WM_CLASS", fake_x::atom_string, wm_class);
        server.set_text_property(w, "_NET_WM_NAME", server.atom("UTF8_STRING"), title);
        return w;
    }

    fake_x::FakeXServer server;

private:
    fake_x::ScopedEnv m_display, m_wayland, m_session, m_authority;
};

TEST_F(WindowControlBodies, AnswerTheRecordsAsJson) {
    auto term = window("t\0Term\0"s, "say \"hi\"");
    auto own = window("v\0varnoth\0"s, "Varnoth");
    server.set_window_list("_NET_CLIENT_LIST", {own, term});
    // Stacking lists run from bottom to top, so the program's own window is on top here and also
    // active. The front command passes over it and answers Term.
    server.set_window_list("_NET_CLIENT_LIST_STACKING", {term, own});
    server.set_window_list("_NET_ACTIVE_WINDOW", {own});

    auto listed = call("os_list_windows");
    EXPECT_TRUE(listed.ok);
    EXPECT_EQ(listed.text, R"([{"app":"Term","title":"say \"hi\""}])");
    auto front = call("os_front_window");
    EXPECT_TRUE(front.ok);
    EXPECT_EQ(front.text, R"({"app":"Term","title":"say \"hi\"","url":"","restored":true})");

    // With just the own window left the list is empty, yet the command still succeeds.
    server.set_window_list("_NET_CLIENT_LIST", {own});
    listed = call("os_list_windows");
    EXPECT_TRUE(listed.ok);
    EXPECT_EQ(listed.text, "[]");
}

TEST_F(WindowControlBodies, ActingCommandsAnswerNullOrTheirErrorText) {
    server.set_window_list("_NET_CLIENT_LIST", {window("t\0Term\0"s, "x")});
    // Focusing works without a title and with one, and "term" finds the class Term, so case does
    // not matter for the app.
    for (auto title : {std::optional<std::string>{}, std::optional<std::string>{"x"}}) {
        auto focused = call("os_focus_window", args({{"app", "term"s}, {"title", title}}));
        EXPECT_TRUE(focused.ok);
        EXPECT_EQ(focused.text, "null");
    }
    auto placed = call("os_place_window", args({{"app", "Term"s}, {"preset", "left"s}}));
    EXPECT_TRUE(placed.ok);
    EXPECT_EQ(placed.text, "null");

    auto missing = call("os_place_window", args({{"app", "Zed"s}, {"preset", "left"s}}));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.text, "fenêtre introuvable");
}

TEST_F(WindowControlBodies, UnderWaylandAllAnswerWaylandUnlessTheirArgumentsFailFirst) {
    // An empty value is enough: the variable being set counts, not its content.
    fake_x::ScopedEnv wayland("WAYLAND_DISPLAY", "");
    struct Case {
        std::string_view command;
        Args arguments;
        // A blank app or an unknown preset is reported before Wayland is. Presets are matched by
        // case, so "full" gets as far as the Wayland answer and "Full" does not.
        std::string text;
    } cases[] = {
        {"os_list_windows", {}, "wayland"},
        {"os_front_window", {}, "wayland"},
        {"os_focus_window", args({{"app", "term"s}, {"title", std::optional<std::string>{}}}),
         "wayland"},
        {"os_place_window", args({{"app", "term"s}, {"preset", "full"s}}), "wayland"},
        {"os_focus_window", args({{"app", "  "s}, {"title", std::optional<std::string>{"x"}}}),
         "application non précisée"},
        {"os_place_window", args({{"app", ""s}, {"preset", "full"s}}), "application non précisée"},
        {"os_place_window", args({{"app", "term"s}, {"preset", "Full"s}}), "préréglage inconnu"},
    };
    for (auto& c : cases) {
        auto outcome = call(c.command, std::move(c.arguments));
        EXPECT_FALSE(outcome.ok) << c.command;
        EXPECT_EQ(outcome.text, c.text) << c.command;
    }
    // DISPLAY points to a working server, so zero shows that the commands gave up before
    // connecting.
    EXPECT_EQ(server.connections(), 0);
}

} // namespace
} // namespace varnoth
