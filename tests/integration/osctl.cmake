# Window control against a real X server: Xvfb and openbox, started by with-display.
include(GoogleTest)

if(NOT TARGET osctl_desktop_windows)
  add_library(osctl_desktop_windows STATIC ${PROJECT_SOURCE_DIR}/tests/fixtures/x11/desktop_windows.cpp)
  target_include_directories(osctl_desktop_windows PUBLIC ${PROJECT_SOURCE_DIR}/tests/fixtures/x11)
  target_link_libraries(osctl_desktop_windows PUBLIC osctl)
endif()

add_executable(osctl_desktop_test
  ${CMAKE_CURRENT_LIST_DIR}/osctl_desktop_test.cpp
  ${PROJECT_SOURCE_DIR}/src/app/commands/window_control.cpp
  ${PROJECT_SOURCE_DIR}/src/app/commands/command.cpp)
target_link_libraries(osctl_desktop_test PRIVATE osctl_desktop_windows osctl_fake_x shell_core
                      GTest::gtest_main)
add_test(NAME osctl_desktop_test COMMAND ${WITH_DISPLAY} -- $<TARGET_FILE:osctl_desktop_test>)
set_tests_properties(osctl_desktop_test PROPERTIES TIMEOUT 120)
