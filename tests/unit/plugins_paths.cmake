# The path plug-in's operations: lexical path work and the named user folders.
include(GoogleTest)
add_executable(plugins_paths_tests ${CMAKE_CURRENT_LIST_DIR}/plugins_paths_test.cpp
                                   ${PROJECT_SOURCE_DIR}/src/shell/plugins/path_ops.cpp)
target_include_directories(plugins_paths_tests PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(plugins_paths_tests PRIVATE GTest::gtest_main)
gtest_discover_tests(plugins_paths_tests)
