# The table check and rebuild tool, and a test that runs it on a damaged
# index.
add_executable(cv_tabletool ${CMAKE_CURRENT_SOURCE_DIR}/tests/table_tool.cpp)
cv_strict(cv_tabletool)
target_link_libraries(cv_tabletool PRIVATE cv_storage)
add_test(NAME storage_table_tool
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:cv_tabletool> -DMAKER=$<TARGET_FILE:storage_table_tool_fixture>
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/table_tool.cmake)
add_executable(storage_table_tool_fixture ${CMAKE_CURRENT_SOURCE_DIR}/tests/table_tool_fixture.cpp)
cv_strict(storage_table_tool_fixture)
target_link_libraries(storage_table_tool_fixture PRIVATE cv_storage)
