# The shell's plug-ins with real web views: window commands seen through the window
# manager, app and path queries, the opener's scope and the link interception, and
# refusal of every command outside the access table's windows and origins.
add_executable(plugins_test ${CMAKE_CURRENT_LIST_DIR}/plugins_test.cpp ${VARNOTH_ACCESS_TABLE_CPP})
add_dependencies(plugins_test access_table_data)
target_include_directories(plugins_test PRIVATE ${VARNOTH_GENERATED_DIR})
target_link_libraries(plugins_test PRIVATE shell)
add_test(NAME integration_plugins COMMAND ${WITH_DISPLAY} -- $<TARGET_FILE:plugins_test>)
set_tests_properties(integration_plugins PROPERTIES TIMEOUT 120 LABELS integration)
