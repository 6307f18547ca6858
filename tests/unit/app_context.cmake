# The application context assembled at start-up.
include(GoogleTest)
add_executable(app_context_tests ${CMAKE_CURRENT_LIST_DIR}/app_context_test.cpp)
target_link_libraries(app_context_tests PRIVATE varnoth_app GTest::gtest_main)
gtest_discover_tests(app_context_tests)
