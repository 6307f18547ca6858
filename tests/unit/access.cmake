# The access rules: the generated command access table, glob and URL Pattern matching,
# and the decisions of the access authority.
include(GoogleTest)
add_executable(access_tests
  ${CMAKE_CURRENT_LIST_DIR}/access_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/access_patterns_test.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/core/access.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/core/access_authority.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/core/glob.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/core/url_pattern.cpp
  ${VARNOTH_ACCESS_TABLE_CPP})
add_dependencies(access_tests access_table_data)
target_include_directories(access_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${VARNOTH_GENERATED_DIR})
target_compile_definitions(access_tests PRIVATE ERP_BASE_URL="${ERP_BASE_URL}")
target_link_libraries(access_tests PRIVATE GTest::gtest_main)
gtest_discover_tests(access_tests)
