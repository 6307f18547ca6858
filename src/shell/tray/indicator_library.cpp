// Loading the indicator library with dlopen.
#include "shell/tray/indicator_library.h"

#include "shell/tray/watcher_proxy_mend.h"

#include <dlfcn.h>
#include <future>
#include <mutex>

namespace shell {
namespace {

std::string last_loader_error(const char* fallback) {
    const char* text = dlerror();
    return text ? std::string(text) : std::string(fallback);
}

// Looks one function up; false (with the loader's error) when the library lacks it.
template <typename Fn> bool bind(void* library, const char* symbol, Fn& slot, std::string& error) {
    dlerror(); // clear a stale error, so that a null result is told apart from a failure
    void* address = dlsym(library, symbol);
    if (!address) {
        error = last_loader_error(symbol);
        return false;
    }
    slot = reinterpret_cast<Fn>(address);
    return true;
}

IndicatorLoad load_now(std::span<const char* const> names) {
    std::vector<std::string> errors;
    for (const char* name : names) {
        void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            errors.push_back(last_loader_error(name));
            continue;
        }
        IndicatorApi api;
        std::string error;
        if (bind(library, "app_indicator_new_with_path", api.new_with_path, error) &&
            bind(library, "app_indicator_set_status", api.set_status, error) &&
            bind(library, "app_indicator_set_menu", api.set_menu, error) &&
            bind(library, "app_indicator_set_title", api.set_title, error)) {
            // Before any indicator exists, so before anything calls through the slots.
            mend_watcher_proxy(library);
            return api;
        }
        // A library of that name without the functions is no use; the handle is kept, as
        // the library may have registered types already.
        errors.push_back(std::move(error));
    }
    return std::unexpected(std::move(errors));
}

// The load started ahead, with the list it was started for.
struct LoadAhead {
    std::mutex lock;
    std::span<const char* const> names;
    std::future<IndicatorLoad> outcome;
};

LoadAhead& load_ahead() {
    static LoadAhead ahead; // a still running load is waited for when the process exits
    return ahead;
}

} // namespace

IndicatorLoad load_indicator_library(std::span<const char* const> names) {
    std::future<IndicatorLoad> ahead;
    {
        LoadAhead& state = load_ahead();
        std::lock_guard guard(state.lock);
        if (state.outcome.valid() && state.names.data() == names.data() &&
            state.names.size() == names.size())
            ahead = std::move(state.outcome);
    }
    if (ahead.valid()) return ahead.get();
    return load_now(names);
}

void start_loading_indicator_library(std::span<const char* const> names) {
    LoadAhead& state = load_ahead();
    std::lock_guard guard(state.lock);
    if (state.outcome.valid()) return;
    state.names = names;
    // dlerror's text is per thread, so the errors are read on the loading thread itself.
    state.outcome = std::async(std::launch::async, [names] { return load_now(names); });
}

} // namespace shell
