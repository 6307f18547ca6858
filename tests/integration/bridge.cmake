# The page bridge with real web views in several windows; each test in a process of its
# own on a display of its own.
varnoth_display_gtest(bridge_windows_test PREFIX "integration_bridge_windows."
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bridge_windows_test.cpp
  LIBS app_commands web_view_fixture
  LABELS integration TIMEOUT 120)

# The page bridge in one web view: lone surrogates in calls, a command that throws, and a
# page gone back to.
varnoth_display_gtest(bridge_page_test PREFIX "integration_bridge_page."
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bridge_page_test.cpp
  LIBS web_view_fixture
  LABELS integration TIMEOUT 120)

# Resizing a fixed-size window under openbox: clamped sizes, fixed again after.
varnoth_display_gtest(window_resize_test PREFIX "integration_window_resize."
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_resize_test.cpp
  LIBS web_view_fixture
  LABELS integration TIMEOUT 120)
