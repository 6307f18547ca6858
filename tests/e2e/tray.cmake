# The tray through the real binary: a fake status-notifier watcher of the tests' own, the
# menu read and clicked over D-Bus, the widget window it brings up, and the exit without
# an indicator library (the fixtures are built in tests/fixtures).
varnoth_e2e_test(e2e_tray SCRIPT tray_menu.py TIMEOUT 300
  ARGS --bus-tool $<TARGET_FILE:tray_bus>
       --hide-indicator $<TARGET_FILE:tray_hide_indicator>
       --late-bus $<TARGET_FILE:tray_late_bus>)
