// What the tray menu's items do to the widget window and the application, against a
// recording stand-in for the shell whose operations can be made to fail.
#include "app/identity.h"
#include "app/tray/tray_menu.h"
#include "app/tray/tray_texts.h"
#include "app/widget_window/widget_window.h"
#include "recording_host.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
const std::string kWidget = varnoth::kWidgetLabel;

struct TrayMenu : ::testing::Test {
    test_support::RecordingHost state;

    void add_widget(bool visible) { state.windows[kWidget].visible = visible; }
    void choose(std::string_view id) { varnoth::on_tray_menu(state, id); }
};

TEST_F(TrayMenu, FixedTexts) {
    EXPECT_EQ(std::strlen(varnoth::kTrayTooltip), 21u);
    EXPECT_EQ(std::string(varnoth::kTrayTooltip), "Varnoth \u2014 Assistant");
    EXPECT_EQ(std::strlen(varnoth::kWidgetOpenSnippet), 78u);
}

TEST_F(TrayMenu, OtherIdsAreIgnored) {
    add_widget(true);
    for (const char* id :
         {"", "tray_Open", "TRAY_QUIT", "tray_toggle ", " tray_open", "tray_quit\n", "quit"}) {
        choose(id);
        EXPECT_TRUE(state.calls.empty()) << id;
        EXPECT_TRUE(state.exits.empty()) << id;
    }
}

TEST_F(TrayMenu, QuitRequestsExitWithZero) {
    choose(varnoth::kTrayQuitId);
    EXPECT_EQ(state.exits, std::vector<int>{0});
}

TEST_F(TrayMenu, ToggleWithoutWidgetWindowDoesNothing) {
    choose(varnoth::kTrayToggleId);
    EXPECT_TRUE(state.calls.empty());
}

TEST_F(TrayMenu, ToggleAsksTheWindowEachTime) {
    struct Case {
        const char* name;
        bool visible;
        std::vector<std::string> failing;
        Calls expected;
    };
    const Case cases[] = {
        {"visible: hidden", true, {}, {"visible? " + kWidget, "hide " + kWidget}},
        {"hidden: shown and focused",
         false,
         {},
         {"visible? " + kWidget, "show " + kWidget, "focus " + kWidget}},
        {"query fails: shown and focused",
         true,
         {"visible?"},
         {"visible? " + kWidget, "show " + kWidget, "focus " + kWidget}},
        {"show fails: focused all the same",
         false,
         {"show"},
         {"visible? " + kWidget, "show " + kWidget, "focus " + kWidget}},
    };
    for (const auto& c : cases) {
        state = {};
        for (const auto& operation : c.failing)
            state.fail(operation);
        add_widget(c.visible);
        choose(varnoth::kTrayToggleId);
        EXPECT_EQ(state.call_lines(), c.expected) << c.name;
    }

    // Chosen twice on a visible window: hidden, then shown again.
    state = {};
    add_widget(true);
    choose(varnoth::kTrayToggleId);
    choose(varnoth::kTrayToggleId);
    EXPECT_TRUE(state.windows[kWidget].visible);
    EXPECT_EQ(state.call_lines().back(), "focus " + kWidget);
}

TEST_F(TrayMenu, OpenSurfacesAnExistingWidgetWindow) {
    for (bool every_step_fails : {false, true}) {
        state = {};
        if (every_step_fails)
            for (const char* operation : {"show", "focus", "eval"})
                state.fail(operation);
        add_widget(false);
        choose(varnoth::kTrayOpenId);
        // Each step whatever became of the one before; no window is created.
        EXPECT_EQ(state.call_lines(),
                  (Calls{"show " + kWidget, "focus " + kWidget, "eval " + kWidget}))
            << every_step_fails;
        EXPECT_EQ(state.scripts(), std::vector<std::string>{varnoth::kWidgetOpenSnippet});
    }
}

TEST_F(TrayMenu, SurfaceWithoutWidgetWindowDoesNothing) {
    varnoth::surface_widget(state);
    EXPECT_TRUE(state.calls.empty());
}

TEST_F(TrayMenu, FirstOpenCreatesTheWidgetWindowAndSurfacesItOnceLoaded) {
    choose(varnoth::kTrayOpenId);
    ASSERT_EQ(state.call_lines(), Calls{"create " + kWidget});
    ASSERT_TRUE(state.created);
    const shell::WindowOptions& o = *state.created;
    EXPECT_EQ(o.label, kWidget);
    EXPECT_EQ(o.url, "/widget.html");
    EXPECT_EQ(o.width, 68);
    EXPECT_EQ(o.height, 68);
    EXPECT_EQ(o.placement.kind, shell::Placement::Kind::bottom_left_of_work_area);
    EXPECT_EQ(o.placement.margin, varnoth::kWidgetMargin);
    EXPECT_EQ(o.resizable, shell::Resizable::no);
    EXPECT_EQ(o.decorations, shell::Decorations::hidden);
    EXPECT_EQ(o.transparency, shell::Transparency::transparent);
    EXPECT_EQ(o.stacking, shell::Stacking::above);
    EXPECT_EQ(o.taskbar, shell::TaskbarEntry::skipped);
    EXPECT_EQ(o.visibility, shell::Visibility::hidden);
    EXPECT_FALSE(o.title.empty());

    // Shown once the page is there; the chat opens once the widget has built its launcher.
    state.calls.clear();
    state.load_page(kWidget);
    EXPECT_EQ(state.call_lines(),
              (Calls{"show " + kWidget, "focus " + kWidget, "eval " + kWidget}));
    ASSERT_EQ(state.scripts().size(), 1u);
    EXPECT_NE(state.scripts()[0].find(varnoth::kWidgetOpenSnippet), std::string::npos);
    EXPECT_NE(state.scripts()[0].find("getElementById('zundrel-helm')"), std::string::npos);
    // A later load of the page (a reload) surfaces nothing.
    state.calls.clear();
    state.load_page(kWidget);
    EXPECT_TRUE(state.calls.empty());

    // From now on the window exists: open surfaces it at once, with the plain snippet.
    choose(varnoth::kTrayOpenId);
    EXPECT_EQ(state.call_lines(),
              (Calls{"show " + kWidget, "focus " + kWidget, "eval " + kWidget}));
    EXPECT_EQ(state.scripts(), std::vector<std::string>{varnoth::kWidgetOpenSnippet});
}

TEST_F(TrayMenu, FailedCreationIsIgnored) {
    state.fail("create");
    choose(varnoth::kTrayOpenId);
    EXPECT_EQ(state.call_lines(), Calls{"create " + kWidget});
    EXPECT_TRUE(state.windows.empty());
    EXPECT_TRUE(state.exits.empty());
}

} // namespace
