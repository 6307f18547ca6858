# Three million calls through the page bridge: the UI process's memory beside two echoes.
add_executable(bridge_soak ${CMAKE_CURRENT_LIST_DIR}/bridge_soak.cpp)
target_link_libraries(bridge_soak PRIVATE app_commands shell shell_internals PkgConfig::GTK PkgConfig::WEBKIT)
