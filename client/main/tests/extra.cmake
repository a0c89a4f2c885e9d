# The scan tool's table test runs the tool.
if(TARGET client_main_cvscan_test)
  add_dependencies(client_main_cvscan_test cvscan)
endif()
