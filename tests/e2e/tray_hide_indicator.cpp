// Preloaded into the client by the tray tests: the indicator libraries cannot be opened,
// as on a desktop without them. Every other library opens as usual. The refusal comes
// from the loader itself (a path that does not exist), so the client sees genuine loader
// errors.
#include <dlfcn.h>
#include <string>
#include <string_view>

extern "C" void* dlopen(const char* file, int mode) {
    using Open = void* (*)(const char*, int);
    static const Open real_open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    if (file) {
        std::string_view name(file);
        if (auto slash = name.rfind('/'); slash != std::string_view::npos)
            name.remove_prefix(slash + 1);
        if (name.starts_with("libayatana-appindicator3") || name.starts_with("libappindicator3"))
            return real_open(("/nonexistent-for-tray-tests/" + std::string(name)).c_str(), mode);
    }
    return real_open(file, mode);
}
