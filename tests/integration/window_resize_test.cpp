// Resizing a fixed-size window with a real web view under openbox: sizes below the
// content's minimum or beyond the screen are clamped, never wrapped, and the
// window is fixed again once its resize has landed or will not come; a resize asked before
// one the window has already had is skipped. Each case runs its steps in a window of its
// own: a step resizes the window, waits for the configure event of the size expected (or
// for nothing, when the size does not change) and checks the window.
#include "shell/app_handle_state.h"
#include "shell/application_builder.h"
#include "shell/window_registry.h"
#include "web_view_fixture.h"

#include <cstdint>
#include <gtk/gtk.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using webview_test::app;

constexpr const char* kLabel = "zundrel_widget";
constexpr int kContentMinimum = 68;
constexpr int kScreen = -1; // the screen's width or height

struct Step {
    const char* name;
    double width, height;
    int expected_width, expected_height;
    // A resize's place in the order it was asked in; 0 for a plain resize.
    std::uint64_t order = 0;
};

// Each case's steps start from the window's first size, 68x68, which is also its content's
// minimum; the last step is the one the case is about, those before it bring the window
// to where that step starts.
const Step kBelowMinimum = {"below the content's minimum: the size it has", 10, 10, kContentMinimum,
                            kContentMinimum};
const Step kHuge = {"3e9 clamped to the screen", 3e9, 3e9, kScreen, kScreen};
const Step kOrdinaryAfterLargest = {"an ordinary size after the largest", 520, 560, 520, 560};
const Step kHugest = {"1e300 clamped to the screen", 1e300, 1e300, kScreen, kScreen};
const Step kBeyondOneWay = {"beyond the screen in one direction", 300, 5000, 300, kScreen};
const Step kFraction = {"a fraction rounds", 67.6, 120.4, kContentMinimum, 120};
const Step kZeroNegative = {"zero and negative sizes give the minimum", 0, -5, kContentMinimum,
                            kContentMinimum};
// Resizes that land in another order than they were asked in: an older one after a
// newer one is skipped (a skipped resize leaves the window fixed and of its size).
const Step kInOrder = {"a resize asked in order", 300, 300, 300, 300, 5};
const Step kOlderSkipped = {"an older one landing after it is skipped", 400, 400, 300, 300, 3};
const Step kNewerLands = {"a newer one lands", 320, 330, 320, 330, 6};

std::pair<int, int> expected_size(const Step& step) {
    GdkWindow* root = gdk_get_default_root_window();
    return {step.expected_width == kScreen ? gdk_window_get_width(root) : step.expected_width,
            step.expected_height == kScreen ? gdk_window_get_height(root) : step.expected_height};
}

// What a step waits for: a configure event of the size expected, and then the loop gone
// idle once (the shell fixes the window again from an idle callback that its own handler of
// the event adds, which therefore runs first). Without a size, the idle alone.
struct Awaited {
    std::optional<std::pair<int, int>> size;
    bool idle = false;
};

gboolean set_idle(gpointer data) {
    static_cast<Awaited*>(data)->idle = true;
    return G_SOURCE_REMOVE;
}

// Connected after the shell's own handler: by then the shell has seen the event.
gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* awaited = static_cast<Awaited*>(data);
    if (awaited->size && *awaited->size == std::pair{event->width, event->height}) {
        awaited->size.reset();
        g_idle_add(set_idle, awaited);
    }
    return FALSE;
}

class WindowResize : public webview_test::WebViewTest {
protected:
    void SetUp() override {
        shell::WindowOptions options;
        options.label = kLabel;
        options.url = "about:blank";
        options.title = kLabel;
        options.width = kContentMinimum;
        options.height = kContentMinimum;
        options.resizable = shell::Resizable::no;
        ASSERT_TRUE(open_window(options));
        m_window = shell::find_window(app().state(), kLabel)->window;
        g_signal_connect(m_window, "configure-event", G_CALLBACK(on_configure), &m_awaited);
        // The page has loaded by now, so the window has most likely been mapped already.
        ASSERT_TRUE(wait_until([this] { return gtk_widget_get_mapped(GTK_WIDGET(m_window)); },
                               "the window to be mapped"));
    }

    void TearDown() override {
        if (m_window) g_signal_handlers_disconnect_by_data(m_window, &m_awaited);
        WebViewTest::TearDown();
    }

    void run_steps(const std::vector<Step>& steps) {
        for (const Step& step : steps)
            run_step(step);
    }

private:
    void run_step(const Step& step) {
        SCOPED_TRACE(step.name);
        int width = 0, height = 0;
        gtk_window_get_size(m_window, &width, &height);
        auto resized = step.order == 0 ? app().set_inner_size(kLabel, step.width, step.height)
                                       : app().set_inner_size_in_order(kLabel, step.width,
                                                                       step.height, step.order);
        EXPECT_TRUE(resized.has_value()) << "the resize is taken";
        // Nothing has been delivered yet: the loop has not run since the resize.
        const auto expected = expected_size(step);
        m_awaited = {};
        if (std::pair{width, height} == expected)
            g_idle_add(set_idle, &m_awaited); // no configure event will come
        else
            m_awaited.size = expected;
        wait_until([this] { return m_awaited.idle; }, "the size expected");
        gtk_window_get_size(m_window, &width, &height);
        EXPECT_EQ(std::pair(width, height), expected)
            << width << "x" << height << " instead of " << expected.first << "x" << expected.second;
        EXPECT_FALSE(gtk_window_get_resizable(m_window)) << "fixed again";
    }

    GtkWindow* m_window = nullptr;
    Awaited m_awaited;
};

TEST_F(WindowResize, BelowTheContentsMinimumKeepsItsSize) {
    run_steps({kBelowMinimum});
}

TEST_F(WindowResize, AHugeSizeIsClampedToTheScreen) {
    run_steps({kHuge});
}

TEST_F(WindowResize, AnOrdinarySizeAfterTheLargest) {
    run_steps({kHuge, kOrdinaryAfterLargest});
}

TEST_F(WindowResize, TheLargestDoubleIsClampedToTheScreen) {
    run_steps({kHugest});
}

TEST_F(WindowResize, BeyondTheScreenInOneDirection) {
    run_steps({kBeyondOneWay});
}

TEST_F(WindowResize, AFractionRounds) {
    run_steps({kFraction});
}

TEST_F(WindowResize, ZeroAndNegativeSizesGiveTheMinimum) {
    run_steps({kFraction, kZeroNegative});
}

TEST_F(WindowResize, AResizeAskedInOrderLands) {
    run_steps({kInOrder});
}

TEST_F(WindowResize, AnOlderResizeLandingAfterANewerOneIsSkipped) {
    run_steps({kInOrder, kOlderSkipped});
}

TEST_F(WindowResize, ANewerResizeLandsAfterASkippedOne) {
    run_steps({kInOrder, kOlderSkipped, kNewerLands});
}

} // namespace

int main(int argc, char** argv) {
    return webview_test::run_all_tests(argc, argv, shell::Builder(), shell::AppContext{});
}
