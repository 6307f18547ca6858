// Copying and decoding tray pictures with gdk-pixbuf.
#include "shell/tray/tray_picture.h"

#include "shell/glib_ptr.h"

#include <cstring>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace shell {
namespace {

// Whether `bytes` are a PNG signature followed by whole chunks up to and including IEND.
// The loader decodes incrementally and, given a file that stops early, hands back a
// picture whose missing rows were never written; so a picture counts only when the file
// is whole. Checksums and the compressed data are the decoder's to check.
bool is_whole_png(std::string_view bytes) {
    constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
    if (!bytes.starts_with(signature)) return false;
    size_t at = signature.size();
    while (bytes.size() - at >= 12) {
        auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
        const size_t length =
            (size_t{byte(0)} << 24) | (size_t{byte(1)} << 16) | (size_t{byte(2)} << 8) | byte(3);
        const std::string_view type = bytes.substr(at + 4, 4);
        if (length > bytes.size() - at - 12) return false;
        at += 12 + length;
        if (type == "IEND") return true;
    }
    return false;
}

} // namespace

std::optional<TrayPicture> copy_picture(const RgbaImage& image) {
    if (!image.pixels || image.width <= 0 || image.height <= 0) return std::nullopt;
    TrayPicture picture{image.width, image.height, {}};
    picture.rgba.assign(image.pixels,
                        image.pixels + static_cast<size_t>(image.width) * image.height * 4);
    return picture;
}

std::optional<TrayPicture> decode_png(std::string_view bytes) {
    if (!is_whole_png(bytes)) return std::nullopt;
    // Only PNG is accepted: the loader would otherwise guess any format it knows from
    // the bytes.
    GErrorOut error;
    GRef<GdkPixbufLoader> loader =
        GRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", error.out()));
    if (!loader) return std::nullopt;
    const bool written = gdk_pixbuf_loader_write(
        loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), error.out());
    // Closing is needed in every case, to release the loader's state.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? error.out() : nullptr);
    if (!written || !closed) return std::nullopt;
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get()); // owned by the loader
    if (!decoded || gdk_pixbuf_get_colorspace(decoded) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(decoded) != 8)
        return std::nullopt;

    GRef<GdkPixbuf> rgba = GRef<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
    if (!rgba) return std::nullopt;
    const int width = gdk_pixbuf_get_width(rgba.get());
    const int height = gdk_pixbuf_get_height(rgba.get());
    const int stride = gdk_pixbuf_get_rowstride(rgba.get());
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
    TrayPicture picture{width, height, {}};
    picture.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int row = 0; row < height; ++row)
        std::memcpy(picture.rgba.data() + static_cast<size_t>(row) * width * 4,
                    pixels + static_cast<size_t>(row) * stride, static_cast<size_t>(width) * 4);
    return picture;
}

} // namespace shell
