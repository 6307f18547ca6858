# End-to-end tests of the real client under Xvfb + openbox. They share the fixture desk's
# port (the build's ERP base URL), so they never run at the same time.
find_program(PYTHON3 python3 REQUIRED)
function(add_e2e_test name script)
  add_test(NAME ${name}
           COMMAND ${ISOLATED_NET} ${WITH_DISPLAY} ${ARGN} -- ${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/${script} --binary $<TARGET_FILE:brelun-app>)
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK erp_desk_port TIMEOUT 240 LABELS e2e)
endfunction()
add_e2e_test(e2e_smoke_start_and_close smoke_start_and_close.py)
add_e2e_test(e2e_bridge bridge_test.py)
add_e2e_test(e2e_startup startup_test.py)
add_test(NAME e2e_theme_desk
         COMMAND ${ISOLATED_NET} ${WITH_DISPLAY} -- ${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/theme_desk_test.py --binary $<TARGET_FILE:brelun-app>
                 --pages ${CMAKE_CURRENT_LIST_DIR}/pages_theme_desk --opener ${PROJECT_SOURCE_DIR}/tests/fixtures/opener/record-opener)
set_tests_properties(e2e_theme_desk PROPERTIES RESOURCE_LOCK erp_desk_port TIMEOUT 240 LABELS e2e)
add_e2e_test(e2e_window_control osctl_test.py)
add_e2e_test(e2e_http http_test.py)
