// The recording shell behind shell::App and shell::post_to_main for command tests.
#include "theme_desk_shell_double.h"

#include "shell/main_thread.h"

#include <algorithm>
#include <cstdlib>

namespace shell {

AppState& test_app_state() {
    static AppState state;
    return state;
}

bool App::has_window(std::string_view label) const {
    return std::ranges::find(m_state->windows, label) != m_state->windows.end();
}

App::Status App::eval(std::string_view label, std::string_view script) {
    m_state->calls.push_back({"eval", std::string(label), std::string(script)});
    if (m_state->eval_error) return std::unexpected(*m_state->eval_error);
    return {};
}

App::Status App::set_focus(std::string_view label) {
    m_state->calls.push_back({"focus", std::string(label), ""});
    return {};
}

App::Status App::emit(std::string_view event, const nlohmann::json& payload) {
    m_state->calls.push_back({"emit", std::string(event), payload.dump()});
    return {};
}

std::expected<void, std::string> post_to_main(std::function<void()> work) {
    if (!test_app_state().loop_running) return std::unexpected(kEventLoopGoneText);
    test_app_state().posted.push_back(std::move(work));
    return {};
}

} // namespace shell

namespace test_support {

std::shared_ptr<Answer> call(const std::vector<varnoth::Command>& commands, std::string_view name,
                             varnoth::Args args) {
    auto answer = std::make_shared<Answer>();
    auto command = std::ranges::find(commands, name, &varnoth::Command::name);
    if (command == commands.end()) std::abort();
    static shell::App app(shell::test_app_state());
    command->body(std::move(args), varnoth::CommandContext{"brelun", &app},
                  shell::Reply::to([answer](shell::Outcome outcome) {
                      answer->given = true;
                      answer->outcome = std::move(outcome);
                  }));
    return answer;
}

} // namespace test_support
