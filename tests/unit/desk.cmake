# Desk navigation: route sanitising and the navigation script.
include(GoogleTest)
add_executable(desk_tests
  ${CMAKE_CURRENT_LIST_DIR}/desk_test.cpp
  ${PROJECT_SOURCE_DIR}/src/app/desk/desk_route.cpp)
target_include_directories(desk_tests PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(desk_tests PRIVATE PkgConfig::ICU GTest::gtest_main)
gtest_discover_tests(desk_tests)
