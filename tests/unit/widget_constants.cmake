# The constants that the widget script and page share with the native side.
varnoth_unit_test(widget_constants_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/widget_constants_test.cpp
  LIBS app_identity app_theme app_widget_window nlohmann_json::nlohmann_json
  DEFINITIONS
    PAGES_DUMP_DIR="${VARNOTH_GENERATED_DIR}/pages"
    DESK_INIT_SCRIPT="${PROJECT_SOURCE_DIR}/src/app/js/desk_init.js")
# The test reads the pages as the build packed them.
add_dependencies(widget_constants_tests varnoth_generated)
