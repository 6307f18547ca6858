# The tray: picture choice and decoding, the picture file, the indicator library loader;
# and, on a display, the tray host itself.
varnoth_unit_test(tray_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray_test.cpp
  LIBS app_tray PkgConfig::GTK PkgConfig::PIXBUF
  DEFINITIONS TRAY_PNG="${PROJECT_SOURCE_DIR}/icons/tray.png")

# The menu's actions, against a recording host.
varnoth_unit_test(tray_menu_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray_menu_test.cpp
  LIBS app_tray_internals app_widget_window app_identity recording_host)

# The tray host itself, on a display.
varnoth_display_test(tray_host_tests NAME tray_host_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray_host_test.cpp
  LIBS shell PkgConfig::GTK GTest::gtest)
