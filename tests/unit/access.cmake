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

# The resolver stops the build on a name it cannot resolve, rather than drop a grant.
set(_access_sets_dir ${PROJECT_SOURCE_DIR}/config/access/permissions)
foreach(_case IN ITEMS "typo|is not defined by set core:window" "unknown_set|no set core:windows"
                       "no_origin|allows pages of no origin")
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _message)
  add_test(NAME access_resolve_refuses_${_name}
           COMMAND resolve_access --cpp ${CMAKE_CURRENT_BINARY_DIR}/access_${_name}.cpp
                   --header ${CMAKE_CURRENT_BINARY_DIR}/access_${_name}.h --erp-base-url https://erp.example
                   --capability ${CMAKE_CURRENT_LIST_DIR}/access_fixtures/${_name}_capability.json
                   --set ${_access_sets_dir}/core-window.json)
  set_tests_properties(access_resolve_refuses_${_name} PROPERTIES PASS_REGULAR_EXPRESSION "${_message}")
endforeach()
