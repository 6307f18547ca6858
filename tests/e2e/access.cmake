# The access rules and the shell's plug-ins through the real client.
find_program(PYTHON3 python3 REQUIRED)
add_test(NAME e2e_access
         COMMAND ${ISOLATED_NET} ${WITH_DISPLAY} -- ${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/access_test.py --binary $<TARGET_FILE:brelun-app>
                 --opener ${PROJECT_SOURCE_DIR}/tests/fixtures/opener/record-opener)
set_tests_properties(e2e_access PROPERTIES RESOURCE_LOCK erp_desk_port TIMEOUT 240 LABELS e2e)
