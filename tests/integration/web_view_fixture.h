#pragma once
// GoogleTest with the shell's real windows and web views. Every test of a program runs
// inside the shell's running application (its event loop, its bridge, its plug-ins), on
// the GUI thread; a test spins the loop itself while it waits, and every wait has a time
// limit that fails the test instead of hanging it. A test's windows are closed when it
// ends, and the fixture checks that the shell and the engine then let go of every window
// and web view: a reference kept by mistake fails the test that left it.
#include "shell/application_builder.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace webview_test {

using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds kWaitLimit = 20s;

// Runs the program's tests in the application that `builder` makes from `context`, then
// ends the process with the tests' status. With --gtest_list_tests only lists them.
int run_all_tests(int argc, char** argv, shell::Builder builder, shell::AppContext context);

// The same, for a program whose cases need applications made differently: once GoogleTest
// has read the command line, `make` gets the run's test filter (the one test's
// "Suite.Name" when ctest runs it) and makes what the application is built from.
using AppParts = std::pair<shell::Builder, shell::AppContext>;
int run_all_tests(int argc, char** argv, const std::function<AppParts(std::string_view)>& make);

// The running application; valid inside a test.
shell::App& app();

// A loopback HTTP server that answers `page` for every path but those of `others`, and
// keeps the JSON bodies that pages POST to /report, in the order they came (a page that
// navigates cannot hand its findings back as a script's value).
class PageServer {
public:
    struct Route {
        const char* path;
        const char* page;
    };
    explicit PageServer(const char* page, std::vector<Route> others = {});
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;
    // "http://127.0.0.1:<port>/"
    [[nodiscard]] const std::string& origin() const { return m_origin; }
    [[nodiscard]] const std::vector<nlohmann::json>& reports() const { return m_reports; }

private:
    void answer(SoupServerMessage* message, std::string_view path);

    SoupServer* m_server = nullptr;
    const char* m_page;
    std::vector<Route> m_others;
    std::string m_origin;
    std::vector<nlohmann::json> m_reports;
};

// A script started in a window's page: the body of an async function, whose value the
// test waits for.
struct ScriptRun;

class WebViewTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Spins the event loop until `done` holds; false (and a failure naming `what`) when
    // it still does not after `limit`.
    bool wait_until(const std::function<bool()>& done, std::string_view what,
                    std::chrono::milliseconds limit = kWaitLimit);

    // Opens a window and waits until its page has loaded; false (with a failure) when it
    // could not be opened or its page did not load in time. The window is closed when the
    // test ends.
    bool open_window(const shell::WindowOptions& options);
    // The same for a small window titled as its label, showing `url`.
    bool open_window(const std::string& label, const std::string& url);
    bool wait_until_loaded(std::string_view label, std::chrono::milliseconds limit = kWaitLimit);

    // Starts `body` (an async function's body) in the window's page, without waiting.
    std::shared_ptr<ScriptRun> start_script(std::string_view label, std::string_view body);
    // The value the started script gave, as JSON (undefined is null); nullopt (with a
    // failure) when it threw or did not finish in time.
    std::optional<nlohmann::json> wait_for(const std::shared_ptr<ScriptRun>& run,
                                           std::chrono::milliseconds limit = kWaitLimit);
    std::optional<nlohmann::json> run_script(std::string_view label, std::string_view body,
                                             std::chrono::milliseconds limit = kWaitLimit) {
        return wait_for(start_script(label, body), limit);
    }

    // Runs a program (searched in PATH) and waits, with the event loop running, until it
    // has ended; false (with a failure) when it could not start, failed or did not end.
    bool run_program(std::vector<std::string> argv, std::chrono::milliseconds limit = kWaitLimit);

private:
    struct Opened {
        std::string label;
        void* window = nullptr; // weak pointers: nulled when the object is finalized
        void* view = nullptr;
        std::shared_ptr<bool> loaded;
    };
    std::vector<std::unique_ptr<Opened>> m_opened;
    std::vector<std::shared_ptr<ScriptRun>> m_scripts;
};

} // namespace webview_test
