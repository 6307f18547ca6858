# Access decisions: the time of one decision on the generated table, by case.
#   build/bench/access_bench
add_executable(access_bench ${CMAKE_CURRENT_LIST_DIR}/access_bench.cpp ${VARNOTH_ACCESS_TABLE_CPP})
add_dependencies(access_bench access_table_data)
target_include_directories(access_bench PRIVATE ${VARNOTH_GENERATED_DIR})
target_link_libraries(access_bench PRIVATE shell_core)
