# Window control: time and round trips of os_list_windows and os_front_window under Xvfb.
#   scripts/with-display -- build/bench/osctl_bench
if(NOT TARGET osctl_desktop_windows)
  add_library(osctl_desktop_windows STATIC ${PROJECT_SOURCE_DIR}/tests/fixtures/x11/desktop_windows.cpp)
  target_include_directories(osctl_desktop_windows PUBLIC ${PROJECT_SOURCE_DIR}/tests/fixtures/x11)
  target_link_libraries(osctl_desktop_windows PUBLIC osctl)
endif()
add_executable(osctl_bench ${CMAKE_CURRENT_LIST_DIR}/osctl_bench.cpp)
target_link_libraries(osctl_bench PRIVATE osctl_desktop_windows Threads::Threads)
