#pragma once
// Reading and writing the theme record. The record is stored and returned byte for byte:
// the native side never parses it.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnoth {

// Writes `record` as the whole content of `file`, creating its folder and parents first.
// Fails with the system's error text ("... (os error N)"); on failure nothing that was
// stored before is lost.
[[nodiscard]] std::expected<void, std::string> save_theme_file(const std::filesystem::path& file,
                                                               std::string_view record);

// The file's content when it can be read and is UTF-8 (the empty content included);
// kDefaultThemeRecord on any failure.
[[nodiscard]] std::string load_theme_file(const std::filesystem::path& file);

} // namespace varnoth
