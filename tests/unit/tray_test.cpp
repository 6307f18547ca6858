// The tray's picture: which one is shown, its decoding, and the file the status area
// reads; the loading of the indicator library and the mend of its watcher proxy call.
#include "app/tray/tray_picture.h"
#include "shell/tray/indicator_library.h"
#include "shell/tray/picture_file.h"
#include "shell/tray/watcher_proxy_mend.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string read_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const std::string& carried_png() {
    static const std::string bytes = read_bytes(TRAY_PNG);
    return bytes;
}

// A 32 x 32 picture whose every pixel differs from its neighbours.
std::vector<unsigned char> patterned_pixels(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7 + i / 4);
    return pixels;
}

TEST(TrayPicture, WindowIconIsCopiedAndTheCarriedPngIsNotDecoded) {
    std::vector<unsigned char> pixels = patterned_pixels(32, 32);
    const shell::RgbaImage icon{pixels.data(), 32, 32};
    // The carried bytes do not decode: a result proves they were never needed.
    auto picture = varnoth::choose_tray_picture(icon, "not a png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 32);
    EXPECT_EQ(picture->height, 32);
    EXPECT_EQ(picture->rgba, pixels);
    // A copy: the record's pixels may change or go without touching the tray's.
    pixels.assign(pixels.size(), 0);
    EXPECT_NE(picture->rgba, pixels);
}

TEST(TrayPicture, WithoutWindowIconTheCarriedPngIsDecoded) {
    ASSERT_FALSE(carried_png().empty()) << TRAY_PNG;
    for (const auto& icon :
         {std::optional<shell::RgbaImage>{}, std::optional(shell::RgbaImage{nullptr, 32, 32})}) {
        auto picture = varnoth::choose_tray_picture(icon, carried_png());
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 512);
        EXPECT_EQ(picture->height, 512);
        EXPECT_TRUE(picture->valid());
    }
}

TEST(TrayPicture, NoPictureWhenTheCarriedPngDoesNotDecode) {
    const std::string& png = carried_png();
    const std::string not_png = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    std::string flipped = png;
    flipped[png.size() / 2] ^= 0x40; // inside the image data: its checksum no longer holds
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"text", "not a png at all"},
        {"header only", png.substr(0, 8)},
        // The loader alone would hand back a half-written picture for these two.
        {"truncated", png.substr(0, png.size() / 2)},
        {"cut inside a chunk, end marker appended",
         png.substr(0, png.size() / 2) + png.substr(png.size() - 12)},
        {"one byte flipped", flipped},
        {"another format", not_png},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(varnoth::choose_tray_picture(std::nullopt, c.bytes)) << c.name;
}

TEST(TrayPicture, OpaquePngGainsFullAlpha) {
    // A 1 x 1 RGB PNG (no alpha channel), pixel (10, 20, 30).
    const unsigned char rgb_png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0xe0, 0x12, 0x91, 0x03, 0x00, 0x00, 0x68, 0x00, 0x3d, 0x54, 0x08, 0xa3,
        0xf7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    auto picture = shell::decode_png({reinterpret_cast<const char*>(rgb_png), sizeof rgb_png});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->rgba, (std::vector<unsigned char>{10, 20, 30, 255}));
}

TEST(TrayPictureFile, WritesThePictureIntoAPrivateFolderAndRemovesBoth) {
    const std::vector<unsigned char> pixels = patterned_pixels(32, 32);
    std::string folder, path;
    {
        auto file = shell::PictureFile::write({32, 32, pixels}, "some_tray");
        ASSERT_TRUE(file) << file.error();
        folder = file->folder();
        path = file->path();
        EXPECT_EQ(path, folder + "/some_tray.png");
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, getuid());
        // What the status area reads back is the picture, pixel for pixel.
        auto decoded = shell::decode_png(read_bytes(path.c_str()));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 32);
        EXPECT_EQ(decoded->rgba, pixels);

        // Moving hands the folder over; the moved-from owner removes nothing.
        shell::PictureFile moved = std::move(*file);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        set(value);
    }
    ~ScopedEnv() { set(m_old ? m_old->c_str() : nullptr); }

private:
    void set(const char* value) {
        if (value)
            setenv(m_name, value, 1);
        else
            unsetenv(m_name);
    }
    const char* m_name;
    std::optional<std::string> m_old;
};

std::string parent_of(const std::string& folder) {
    return std::filesystem::path(folder).parent_path().string();
}

TEST(TrayPictureFile, LivesInTheRuntimeFolderWhenThereIsOneElseInTheTemporaryOne) {
    char runtime[] = "/tmp/tray-runtime-XXXXXX";
    ASSERT_TRUE(mkdtemp(runtime));
    const std::vector<unsigned char> pixels = patterned_pixels(2, 2);
    {
        ScopedEnv set("XDG_RUNTIME_DIR", runtime);
        auto file = shell::PictureFile::write({2, 2, pixels}, "tray");
        ASSERT_TRUE(file) << file.error();
        EXPECT_EQ(parent_of(file->folder()), runtime);
    }
    for (const char* unusable :
         {static_cast<const char*>(nullptr), "", "relative/runtime", "/no/such/runtime/folder"}) {
        ScopedEnv set("XDG_RUNTIME_DIR", unusable);
        auto file = shell::PictureFile::write({2, 2, pixels}, "tray");
        ASSERT_TRUE(file) << file.error();
        EXPECT_EQ(parent_of(file->folder()), std::filesystem::temp_directory_path().string())
            << (unusable ? unusable : "unset");
    }
    EXPECT_TRUE(std::filesystem::is_empty(runtime));
    rmdir(runtime);
}

TEST(TrayPictureFile, ATerminatingSignalRemovesTheFolderAndStillEndsTheProcess) {
    char runtime[] = "/tmp/tray-runtime-XXXXXX";
    ASSERT_TRUE(mkdtemp(runtime));
    // The child is a fork of this process (the default death test style), so it sees the
    // same folders; a picture written in the temporary directory instead would show here
    // too.
    ScopedEnv set_runtime("XDG_RUNTIME_DIR", runtime);
    ScopedEnv set_temporary("TMPDIR", runtime);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        // The child writes the picture, checks that it is there and kills itself.
        EXPECT_EXIT(
            {
                auto file = shell::PictureFile::write({2, 2, patterned_pixels(2, 2)}, "tray");
                if (!file || !std::filesystem::exists(file->path()) ||
                    parent_of(file->folder()) != runtime)
                    std::_Exit(3);
                raise(signal_number);
                std::_Exit(4);
            },
            testing::KilledBySignal(signal_number), "")
            << strsignal(signal_number);
        EXPECT_TRUE(std::filesystem::is_empty(runtime)) << strsignal(signal_number);
    }
    std::filesystem::remove_all(runtime);
}

TEST(TrayPictureFile, RefusesNamesThatLeaveTheFolderAndEmptyPictures) {
    const shell::TrayPicture picture{1, 1, {1, 2, 3, 4}};
    for (const char* name : {"", ".", "..", "../x", "a/b", "/abs"})
        EXPECT_FALSE(shell::PictureFile::write(picture, name)) << name;
    EXPECT_FALSE(shell::PictureFile::write({2, 2, {1, 2, 3, 4}}, "tray")); // too few pixels
    EXPECT_FALSE(shell::PictureFile::write({}, "tray"));
}

TEST(IndicatorLibrary, ReportsOneLoaderErrorPerNameInOrder) {
    const char* names[] = {"libmissing-one.so.1", "libmissing-one.so", "libmissing-two.so.1",
                           "libmissing-two.so"};
    auto api = shell::load_indicator_library(names);
    ASSERT_FALSE(api);
    ASSERT_EQ(api.error().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(api.error()[i].find(names[i]), std::string::npos) << api.error()[i];
}

TEST(IndicatorLibrary, ALibraryWithoutTheFunctionsCountsAsMissing) {
    // The C library opens but is no indicator library; the next name is still tried.
    const char* names[] = {"libc.so.6", "libmissing.so"};
    auto api = shell::load_indicator_library(names);
    ASSERT_FALSE(api);
    ASSERT_EQ(api.error().size(), 2u);
    EXPECT_NE(api.error()[0].find("app_indicator_new_with_path"), std::string::npos)
        << api.error()[0];
}

TEST(IndicatorLibrary, ALoadStartedAheadHandsItsOutcomeToTheNextLoadOfThatListOnly) {
    // The failures of a load started ahead come out where the library is asked for, with
    // the loading thread's own loader texts; another list is loaded there and then.
    static const char* ahead[] = {"libmissing-ahead.so.1", "libc.so.6"};
    static const char* other[] = {"libmissing-other.so.1"};
    shell::start_loading_indicator_library(ahead);
    auto unrelated = shell::load_indicator_library(other);
    ASSERT_FALSE(unrelated);
    ASSERT_EQ(unrelated.error().size(), 1u);
    EXPECT_NE(unrelated.error()[0].find("libmissing-other"), std::string::npos);

    auto taken = shell::load_indicator_library(ahead);
    ASSERT_FALSE(taken);
    ASSERT_EQ(taken.error().size(), 2u);
    EXPECT_NE(taken.error()[0].find("libmissing-ahead"), std::string::npos) << taken.error()[0];
    EXPECT_NE(taken.error()[1].find("app_indicator_new_with_path"), std::string::npos)
        << taken.error()[1];

    // Taken once: the next load of the list runs again, with the same outcome.
    auto again = shell::load_indicator_library(ahead);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), taken.error());
}

TEST(IndicatorLibrary, LoadsTheInstalledLibraryAheadOfTime) {
    shell::start_loading_indicator_library();
    auto api = shell::load_indicator_library();
    ASSERT_TRUE(api) << api.error().front();
    EXPECT_TRUE(api->new_with_path && api->set_status && api->set_menu && api->set_title);
}

TEST(WatcherProxyMend, FindsTheIndicatorLibrarysProxyCallsOnlyThere) {
    // The installed library's relocation tables, as the loader left them, are read; a
    // second mend rewrites the same slots; a library that makes no proxies has none.
    void* indicator = dlopen(shell::kIndicatorLibraryNames[0], RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(indicator, nullptr) << dlerror();
    EXPECT_TRUE(shell::mend_watcher_proxy(indicator));
    EXPECT_TRUE(shell::mend_watcher_proxy(indicator));
    void* c_library = dlopen("libc.so.6", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(c_library, nullptr) << dlerror();
    EXPECT_FALSE(shell::mend_watcher_proxy(c_library));
    EXPECT_FALSE(shell::mend_watcher_proxy(nullptr));
}

TEST(IndicatorLibrary, LoadsTheInstalledLibrary) {
    auto api = shell::load_indicator_library();
    ASSERT_TRUE(api) << api.error().front();
    EXPECT_TRUE(api->new_with_path && api->set_status && api->set_menu && api->set_title);
}

} // namespace
