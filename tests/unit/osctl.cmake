# Window control: the X11 codec, $DISPLAY parsing, names and presets, the operations
# against a fake X server of the tests' own, and the four page commands.
include(GoogleTest)

add_library(osctl_fake_x STATIC ${PROJECT_SOURCE_DIR}/tests/fixtures/x11/fake_x_server.cpp)
target_include_directories(osctl_fake_x PUBLIC ${PROJECT_SOURCE_DIR}/tests/fixtures/x11)
target_link_libraries(osctl_fake_x PUBLIC Threads::Threads)

add_executable(osctl_unit_test
  ${CMAKE_CURRENT_LIST_DIR}/osctl_wire_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/osctl_display_name_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/osctl_names_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/osctl_fake_server_test.cpp)
target_link_libraries(osctl_unit_test PRIVATE osctl osctl_fake_x PkgConfig::XAU GTest::gtest_main)
gtest_discover_tests(osctl_unit_test TEST_PREFIX "osctl.")

# The page commands' bodies, called with decoded arguments as the dispatcher hands them.
add_executable(osctl_commands_test
  ${CMAKE_CURRENT_LIST_DIR}/osctl_commands_test.cpp
  ${PROJECT_SOURCE_DIR}/src/app/commands/window_control.cpp
  ${PROJECT_SOURCE_DIR}/src/app/commands/command.cpp)
target_link_libraries(osctl_commands_test PRIVATE osctl osctl_fake_x shell_core GTest::gtest_main)
gtest_discover_tests(osctl_commands_test TEST_PREFIX "osctl.")
