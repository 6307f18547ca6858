#pragma once
// The tray host: one icon in the desktop's status area with a menu of plain items.
//
// The status area is served by an indicator library loaded at run time (see
// indicator_library.h). Where no status-notifier watcher runs on the session bus, the
// library falls back to an XEmbed status icon by itself. Everything here runs on the GUI
// thread.

#include "shell/glib_ptr.h"
#include "shell/tray/indicator_library.h"
#include "shell/tray/picture_file.h"
#include "shell/tray/tray_picture.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct TrayItem {
    std::string id; // passed back to the menu handler; unique within the menu
    std::string text;
};

// Called with the id of the chosen item.
using TrayMenuHandler = std::function<void(std::string_view id)>;

struct TrayOptions {
    // The indicator's id, also the name of its icon: letters, digits, '_' and '-'.
    std::string id;
    TrayPicture picture;
    // The library has no tooltip call: the text becomes the item's title, which is what
    // status-notifier hosts offer in its place.
    std::string tooltip;
    std::vector<TrayItem> items; // in menu order
    TrayMenuHandler on_menu;
};

struct TrayError {
    enum class Kind {
        invalid_options, // an id, an item id or the picture is unusable
        no_library,      // no indicator library could be loaded
        picture_file,    // the picture could not be written for the status area
        indicator,       // the library refused to create the indicator
    } kind;
    std::string message;
    std::vector<std::string> loader_errors; // for no_library: one per name tried, in order
};

// The message followed by the loader errors, one a line.
[[nodiscard]] std::string describe(const TrayError& error);

class Tray {
public:
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;
    // Removes the icon and the menu, then the picture file and its folder.
    ~Tray();

    // The PNG file that the status area reads.
    [[nodiscard]] std::string picture_path() const {
        return m_picture ? m_picture->path() : std::string();
    }

private:
    friend std::expected<std::unique_ptr<Tray>, TrayError>
        create_tray(TrayOptions, std::span<const char* const>);
    struct ItemBinding {
        Tray* tray;
        std::string id;
    };
    explicit Tray(TrayMenuHandler on_menu) : m_on_menu(std::move(on_menu)) {}
    static void on_item_activated(GtkMenuItem* item, gpointer data) noexcept;

    TrayMenuHandler m_on_menu;
    std::optional<PictureFile> m_picture;
    GRef<GtkMenu> m_menu;
    GRef<IndicatorObject> m_indicator;
};

// Creates the menu (items in order), writes the picture, loads the indicator library
// from `libraries` and shows the icon.
[[nodiscard]] std::expected<std::unique_ptr<Tray>, TrayError>
create_tray(TrayOptions options, std::span<const char* const> libraries = kIndicatorLibraryNames);

// Creates the tray and keeps it until the process ends; nobody holds a handle to it. The
// picture file goes with it when the process exits normally.
[[nodiscard]] std::expected<void, TrayError> install_tray(TrayOptions options);

} // namespace shell
