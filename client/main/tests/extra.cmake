# The scan tool's table test runs the tool.
if(TARGET client_main_cvscan_test)
  add_dependencies(client_main_cvscan_test cvscan)
endif()
# scripts/run in client mode starts the servers, the demo printer and cvsync.
if(TARGET client_main_run_client_mode_test)
  add_dependencies(client_main_run_client_mode_test cvsync cvprintserver cv_make_demo_data cvdemoprinter)
endif()
# The blood-group table decodes every printed code with the scan tool too.
if(TARGET client_main_blood_group_codes_test)
  add_dependencies(client_main_blood_group_codes_test cvscan)
endif()
# The tests that compose labels as the window does answer the products'
# statement questions with the administration core's statement rules.
foreach(t client_main_blood_group_codes_test client_main_label_print_demo_test)
  if(TARGET ${t})
    target_link_libraries(${t} PRIVATE cvclient_admin_core)
  endif()
endforeach()
# The demo print test measures texts with the printer's font widths.
if(TARGET client_main_label_print_demo_test)
  target_link_libraries(client_main_label_print_demo_test PRIVATE cv_printing)
endif()
