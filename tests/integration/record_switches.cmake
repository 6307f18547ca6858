# The application record's switches, each turned on in a process of its own.
varnoth_display_gtest(record_switches_test PREFIX "integration_record_switches."
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/record_switches_test.cpp
  LIBS web_view_fixture PkgConfig::BROTLI
  LABELS integration TIMEOUT 120)
