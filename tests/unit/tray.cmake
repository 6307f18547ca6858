# The tray: picture choice and decoding, the picture file, the indicator library loader;
# and, on a display, the tray host itself.
include(GoogleTest)
add_executable(tray_tests
  ${CMAKE_CURRENT_LIST_DIR}/tray_test.cpp
  ${PROJECT_SOURCE_DIR}/src/app/tray/tray_picture.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/tray/tray_picture.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/tray/picture_file.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/tray/indicator_library.cpp)
target_include_directories(tray_tests PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(tray_tests PRIVATE TRAY_PNG="${PROJECT_SOURCE_DIR}/icons/tray.png")
target_link_libraries(tray_tests PRIVATE PkgConfig::GTK PkgConfig::PIXBUF nlohmann_json::nlohmann_json
                      ${CMAKE_DL_LIBS} GTest::gtest_main)
gtest_discover_tests(tray_tests)
