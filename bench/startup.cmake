add_executable(floor_webview ${CMAKE_CURRENT_LIST_DIR}/floor_webview.cpp)
target_link_libraries(floor_webview PRIVATE PkgConfig::GTK PkgConfig::WEBKIT)
