#pragma once
// The status-area indicator library, loaded at run time so that the program starts (and
// can say why the tray is missing) on desktops where it is not installed.
//
// Only the few functions the tray uses are declared here, with the library's C ABI; no
// header of the library is needed to build.

#include <expected>
#include <gtk/gtk.h>
#include <span>
#include <string>
#include <vector>

namespace shell {

// The library's own object (a GObject), opaque to us.
struct IndicatorObject;

// Values of the library's enumerations that the tray uses.
inline constexpr int kIndicatorCategoryApplicationStatus = 0;
inline constexpr int kIndicatorStatusActive = 1;

struct IndicatorApi {
    IndicatorObject* (*new_with_path)(const char* id, const char* icon_name, int category,
                                      const char* icon_theme_path) = nullptr;
    void (*set_status)(IndicatorObject* indicator, int status) = nullptr;
    void (*set_menu)(IndicatorObject* indicator, GtkMenu* menu) = nullptr;
    void (*set_title)(IndicatorObject* indicator, const char* title) = nullptr;
};

// The names tried, in this order: the maintained library before its predecessor, each
// by its versioned name before the unversioned one (which only development packages
// install).
inline constexpr const char* kIndicatorLibraryNames[] = {
    "libayatana-appindicator3.so.1",
    "libayatana-appindicator3.so",
    "libappindicator3.so.1",
    "libappindicator3.so",
};

using IndicatorLoad = std::expected<IndicatorApi, std::vector<std::string>>;

// Loads the first of `names` that opens and offers every function. The library stays
// loaded for the rest of the process: it registers types with GObject, which cannot be
// unregistered. On failure, one error per name, in the order tried. When a load of the
// same list was started ahead (below), its outcome is taken instead, waiting for it.
[[nodiscard]] IndicatorLoad
load_indicator_library(std::span<const char* const> names = kIndicatorLibraryNames);

// Starts loading the library from `names` on a thread of its own, so that the loader's
// work (tens of libraries, their relocations) overlaps the web context's and the web
// view's creation. Nothing is decided here: the outcome, failure included, is only looked at by the
// next load_indicator_library of the same list. At most one load is ahead at a time.
void start_loading_indicator_library(std::span<const char* const> names = kIndicatorLibraryNames);

} // namespace shell
