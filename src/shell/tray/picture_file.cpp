// Writing the tray picture into a private folder, and removing both.
#include "shell/tray/picture_file.h"

#include "shell/glib_ptr.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <utility>

namespace shell {

std::expected<PictureFile, std::string> PictureFile::write(const TrayPicture& picture,
                                                           const std::string& icon_name) {
    if (!picture.valid()) return std::unexpected("the tray picture has no pixels");
    if (icon_name.empty() || icon_name == "." || icon_name == ".." ||
        icon_name.find('/') != std::string::npos)
        return std::unexpected("invalid tray icon name `" + icon_name + "`");

    // g_dir_make_tmp creates the folder with mode 0700 under a name nobody else can
    // take, so no other user can replace the picture the status area reads.
    GErrorOut error;
    GCharPtr folder(g_dir_make_tmp("tray-XXXXXX", error.out()));
    if (!folder)
        return std::unexpected(std::string("cannot create the tray folder: ") + error.message());
    PictureFile file(folder.get(), icon_name); // removes the folder again on failure below

    // The pixbuf only borrows the pixels, and saving only reads them.
    GRef<GdkPixbuf> pixbuf = GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
        const_cast<guchar*>(picture.rgba.data()), GDK_COLORSPACE_RGB, TRUE, 8, picture.width,
        picture.height, picture.width * 4, nullptr, nullptr));
    if (!pixbuf) return std::unexpected("cannot hold the tray picture");
    const std::string path = file.path();
    if (!gdk_pixbuf_save(pixbuf.get(), path.c_str(), "png", error.out(), nullptr))
        return std::unexpected(std::string("cannot write the tray picture: ") + error.message());
    return file;
}

PictureFile::PictureFile(PictureFile&& other) noexcept
    : m_folder(std::exchange(other.m_folder, {})), m_icon_name(std::move(other.m_icon_name)) {}

PictureFile& PictureFile::operator=(PictureFile&& other) noexcept {
    if (this != &other) {
        remove();
        m_folder = std::exchange(other.m_folder, {});
        m_icon_name = std::move(other.m_icon_name);
    }
    return *this;
}

PictureFile::~PictureFile() {
    remove();
}

void PictureFile::remove() {
    if (m_folder.empty()) return;
    // Only the one file is ever written here; a folder that someone else filled is left.
    g_unlink(path().c_str());
    g_rmdir(m_folder.c_str());
    m_folder.clear();
}

} // namespace shell
