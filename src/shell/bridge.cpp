// The native side of the command bridge: every call arrives here on the GUI thread as
// one JSON text {"k": key, "c": command, "b": bytes?, "a": arguments}. A call without
// the run's key is dropped unanswered (it did not come from our bridge: a frame, or a
// page script that read no key). Plug-in commands are decided by the access authority;
// the program's own commands by the acceptance rule, then handed to the dispatcher.
#include "shell/bridge.h"

#include "common/guarded.h"
#include "shell/app_handle_state.h"
#include "shell/core/access.h"
#include "shell/core/call_text.h"
#include "shell/core/json_nesting.h"
#include "shell/core/lone_surrogates.h"
#include "shell/page_reply.h"
#include "shell/webkit_ptr.h"

#include <expected>
#include <iostream>
#include <optional>

namespace shell {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
constexpr std::string_view kUnreadableCallText =
    "the call could not be read as a command and its arguments";
constexpr std::string_view kTooDeepCallText = "the call's arguments are nested too deeply";

void add_script(WebKitUserContentManager* manager, std::string_view source) {
    if (source.empty()) return;
    const std::string text(source);
    const GUnique<WebKitUserScript> script(
        webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

PageOrigin origin_of(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    PageOrigin origin{PageOrigin::Kind::remote, uri ? uri : ""};
    const std::string_view url = origin.url;
    const std::string_view scheme = kLocalScheme;
    if (url.starts_with(scheme) && url.substr(scheme.size()).starts_with("://"))
        origin.kind = PageOrigin::Kind::local;
    return origin;
}

WebKitWebView* view_of_manager(AppState& state, WebKitUserContentManager* manager,
                               std::string& label) {
    for (const auto& [l, window] : state.windows)
        if (window->content_manager.get() == manager) {
            label = l;
            return window->view;
        }
    return nullptr;
}

void handle_plugin_call(AppState& state, std::string key, nlohmann::json args, std::string label,
                        Reply reply) {
    const std::string_view rest = std::string_view(key).substr(kPluginPrefix.size());
    const size_t bar = rest.find('|');
    if (bar == std::string_view::npos) {
        reply.reject(not_allowed_text(key));
        return;
    }
    const std::string plugin(rest.substr(0, bar));
    std::string command(rest.substr(bar + 1));
    for (const auto& p : state.plugins)
        if (p.name == plugin) {
            run_plugin_command(p, std::move(command), args, std::move(label), App(state),
                               std::move(reply));
            return;
        }
    reply.reject("plugin " + plugin + " not found");
}

// A page can post calls without the key as fast as it likes; a line for each would fill
// the log. The first is logged, then the count at every power of ten.
void log_dropped(AppState& state) {
    const size_t count = ++state.dropped_calls;
    if (count == 1) {
        std::cerr << "bridge: dropped a call that did not carry this run's key\n";
        return;
    }
    size_t power = 10;
    while (power < count)
        power *= 10;
    if (power == count)
        std::cerr << "bridge: dropped " << count << " calls that did not carry this run's key\n";
}

// WebKit settles a call whose reply object is released; a dropped call must stay
// unanswered, so its reply is kept. The oldest go first past a bound, so that a page
// flooding the channel cannot grow the process without limit.
void keep_unanswered(AppState& state, WebKitScriptMessageReply* reply) {
    constexpr size_t kMaxKept = 4096;
    state.unanswered.push_back(hold_reply(reply));
    if (state.unanswered.size() > kMaxKept) state.unanswered.pop_front();
}

GUnique<char> text_of(JSCValue* value) {
    return GUnique<char>(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
}

std::string_view view_of(const GUnique<char>& text) {
    return text ? std::string_view(text.get()) : std::string_view();
}

// Whether a call that is not a text is an object whose "k" is the run's key. Only our
// bridge holds the key and it always posts a text, but a keyed call is answered whatever
// shape it came in. The posted value is the engine's copy, so reading it runs no page code.
bool object_carries_key(JSCValue* value, const std::string& key) {
    if (!jsc_value_is_object(value) || jsc_value_is_array(value)) return false;
    const GRef<JSCValue> k = GRef<JSCValue>::adopt(jsc_value_object_get_property(value, "k"));
    return k && jsc_value_is_string(k.get()) && view_of(text_of(k.get())) == key;
}

// A call our bridge could have written: an object with a command name, and a bytes flag
// that is a boolean when it is there.
bool is_readable_call(const nlohmann::json& call) {
    if (!call.is_object()) return false;
    const auto name = call.find("c");
    const auto bytes = call.find("b");
    return name != call.end() && name->is_string() && (bytes == call.end() || bytes->is_boolean());
}

// The arguments of a call, parsed once; a bare `{}` (most calls) needs no parser. Only a
// text the reader refuses is looked at again for lone surrogates.
std::optional<nlohmann::json> parse_arguments(std::string_view text) {
    if (text == "{}") return nlohmann::json::object();
    auto args = nlohmann::json::parse(text, nullptr, false);
    if (args.is_discarded())
        args = nlohmann::json::parse(replace_lone_surrogate_escapes(text), nullptr, false);
    if (args.is_discarded()) return std::nullopt;
    return args;
}

// A call as the handlers take it.
struct ReadCall {
    std::string name;
    nlohmann::json args;
    bool bytes = false;
};

// A call in the bridge's own form with this run's key: the key is checked in the text
// itself and only the arguments are parsed, once. Nothing when the text is in another form.
// The form's key and command are strings, so only the arguments, one level inside the
// call's object, can nest.
std::optional<std::expected<ReadCall, std::string_view>> read_bridge_form(std::string_view text,
                                                                          const std::string& key) {
    std::optional<CallText> call = split_call_text(text);
    if (!call || call->key != key) return std::nullopt;
    if (nests_deeper_than(call->arguments, kMaxCallNesting, 1))
        return std::unexpected(kTooDeepCallText);
    std::optional<nlohmann::json> args = parse_arguments(call->arguments);
    if (!args) return std::unexpected(kUnreadableCallText);
    return ReadCall{std::move(call->command), std::move(*args), call->bytes};
}

// Any other call, read whole: nothing when it does not carry the key (it is dropped).
std::optional<std::expected<ReadCall, std::string_view>>
read_any_form(JSCValue* value, std::string_view text, const std::string& key) {
    // Nesting is bounded before the text is read: a value nested 100,000 deep reads
    // fine but overflows the stack when it is copied or written back.
    const bool too_deep = nests_deeper_than(text, kMaxCallNesting);
    nlohmann::json call =
        too_deep ? nlohmann::json()
                 : nlohmann::json::parse(replace_lone_surrogate_escapes(text), nullptr, false);
    // Our bridge writes the key first; a call that starts with it is ours even when the
    // rest cannot be read, and is answered like any other.
    const bool keyed = (call.is_object() && call.contains("k") && call["k"] == key) ||
                       text.starts_with(R"({"k":")" + key + '"') || object_carries_key(value, key);
    if (!keyed) return std::nullopt;
    if (too_deep) return std::unexpected(kTooDeepCallText);
    if (!is_readable_call(call)) return std::unexpected(kUnreadableCallText);
    ReadCall read{call["c"].get<std::string>(), nlohmann::json::object(),
                  call.contains("b") && call["b"].get<bool>()};
    if (auto a = call.find("a"); a != call.end()) read.args = std::move(*a);
    return read;
}

// The context of a call's value, held for the calls after it (app_handle_state.h). Every
// call asks for its own, so a call from another context is answered in that one.
JSCContext* context_of(AppState& state, JSCValue* value) {
    JSCContext* context = jsc_value_get_context(value);
    if (state.call_context.get() != context) state.call_context = GRef<JSCContext>::ref(context);
    return context;
}

gboolean take_call(WebKitUserContentManager* manager, JSCValue* value,
                   WebKitScriptMessageReply* raw_reply, gpointer data) {
    auto& state = *static_cast<AppState*>(data);
    JSCContext* context = context_of(state, value);
    const GUnique<char> raw = text_of(value);
    const std::string_view text = view_of(raw);
    auto read = read_bridge_form(text, state.bridge_key);
    if (!read) read = read_any_form(value, text, state.bridge_key);
    if (!read) {
        log_dropped(state);
        keep_unanswered(state, raw_reply);
        return TRUE; // taken, never answered
    }
    if (!*read) {
        make_page_reply(raw_reply, context).reject(std::string(read->error()));
        return TRUE;
    }

    std::string label;
    WebKitWebView* view = view_of_manager(state, manager, label);
    if (!view) return TRUE;
    const PageOrigin origin = origin_of(view);
    // Moved, never copied, on their way to the handler.
    std::string name = std::move((*read)->name);
    nlohmann::json args = std::move((*read)->args);
    const bool bytes = (*read)->bytes;
    Reply reply = make_page_reply(raw_reply, context);

    const AccessAuthority* access = state.context.access.get();
    if (name.starts_with(kPluginPrefix)) {
        if (!access || !access->grants(name, label, origin)) {
            reply.reject(not_allowed_text(name));
            return TRUE;
        }
        handle_plugin_call(state, std::move(name), std::move(args), std::move(label),
                           std::move(reply));
        return TRUE;
    }
    if (!access || !access->accepts_program_command(label, origin)) {
        reply.reject(not_allowed_text(name));
        return TRUE;
    }
    Invocation invocation{std::move(name),  std::move(args), bytes,
                          std::move(label), App(state),      std::move(reply)};
    // A dispatcher that does not take the call has moved nothing out of it.
    if (!state.dispatcher || !state.dispatcher(invocation))
        invocation.reply.reject("Command " + invocation.name + " not found");
    return TRUE;
}

// The channel's signal handler. A call whose handling throws has been answered by then:
// its reply rejects as the unwinding drops it (reply.h); one thrown before it had a reply
// is settled by WebKit as the signal leaves it unreferenced.
gboolean on_call(WebKitUserContentManager* manager, JSCValue* value,
                 WebKitScriptMessageReply* raw_reply, gpointer data) {
    return common::guarded(
        "bridge call", [&] { return take_call(manager, value, raw_reply, data); },
        [] { return gboolean(TRUE); });
}

} // namespace

void install_page_scripts(AppState& state, WebKitUserContentManager* manager,
                          const std::vector<std::string>& window_scripts) {
    // Before everything else, so that no script of the shell's or the page's runs with a
    // prototype it could still change.
    if (state.context.record.security.freeze_prototype)
        add_script(manager, "Object.freeze(Object.prototype);");
    add_script(manager, state.bridge_script);
    if (state.context.record.global_page_api)
        for (auto script : state.context.api_scripts)
            add_script(manager, script);
    for (const auto& plugin : state.plugins)
        add_script(manager, plugin.page_script);
    for (const auto& script : window_scripts)
        add_script(manager, script);
}

void connect_bridge(AppState& state, WebKitUserContentManager* manager) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeChannel,
                                                                           nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::__native_ipc",
                     G_CALLBACK(on_call), &state);
}

} // namespace shell
