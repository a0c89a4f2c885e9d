# The migration tests make their data folders with the demo-data maker and
# start a print server; the program test runs Tessaryn itself.
foreach(_t migrate_migrator_test migrate_tessaryn_program_test)
  if(TARGET ${_t})
    target_compile_definitions(${_t} PRIVATE
      CV_DEMO_DATA_PROGRAM="$<TARGET_FILE:cv_make_demo_data>"
      CV_SERVER_PROGRAM="$<TARGET_FILE:cvprintserver>"
      CV_TESSARYN_PROGRAM="$<TARGET_FILE:Tessaryn>")
    add_dependencies(${_t} cv_make_demo_data cvprintserver)
  endif()
endforeach()
if(TARGET migrate_tessaryn_program_test)
  add_dependencies(migrate_tessaryn_program_test Tessaryn)
endif()
