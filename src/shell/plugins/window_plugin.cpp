// The window plug-in: finds the window a call acts on and runs the command's body.
#include "shell/app_handle_state.h"
#include "shell/plugins/plugins.h"
#include "shell/plugins/window_commands.h"

#include <memory>

namespace shell::plugins {
namespace {

void answer(WindowCommand body, AppState& state, ShellWindow& window, PluginCall& call) {
    auto result = body(WindowCall{state, window.window, call.args});
    if (result)
        call.reply.resolve(*result);
    else
        call.reply.reject(std::move(result.error()));
}

PluginCommand on_named_window(WindowCommandSpec spec) {
    std::vector<ArgSpec> schema{{"label", ArgType::optional_text}};
    schema.insert(schema.end(), spec.schema.begin(), spec.schema.end());
    return {spec.name, std::move(schema),
            [body = spec.body, after_placement = spec.after_placement](PluginCall call) {
                AppState& state = call.app.state();
                const std::optional<std::string>& label = call.args.optional_text("label");
                ShellWindow* window = find_window(state, label.value_or(call.window_label));
                if (!window) return call.reply.reject(kWindowNotFoundText);
                if (!after_placement) return answer(body, state, *window, call);
                // A window destroyed first drops the call, whose reply then rejects it.
                auto waiting = std::make_shared<PluginCall>(std::move(call));
                when_placed(*window, [body, &state, window, waiting] {
                    answer(body, state, *window, *waiting);
                });
            }};
}

} // namespace

Plugin window_plugin() {
    Plugin plugin{.name = "window"};
    for (auto* specs : {window_queries, window_setters})
        for (WindowCommandSpec& spec : specs())
            plugin.commands.push_back(on_named_window(std::move(spec)));
    return plugin;
}

} // namespace shell::plugins
