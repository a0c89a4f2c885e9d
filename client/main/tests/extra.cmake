# The scan tool's table test runs the tool.
if(TARGET client_main_cvscan_test)
  add_dependencies(client_main_cvscan_test cvscan)
endif()
# scripts/run in client mode starts the servers, the demo printer and cvsync.
if(TARGET client_main_run_client_mode_test)
  add_dependencies(client_main_run_client_mode_test cvsync cvprintserver cv_make_demo_data cvdemoprinter)
endif()
# The kill test writes its central site's large table with the engine
# before that site's server starts, and holds tables' locks; the users'
# test writes an older user into its central site's user file; the cut
# read's test runs both servers too.
foreach(_t client_main_sync_kill_test client_main_sync_users_test client_main_sync_cut_read_test)
  if(TARGET ${_t})
    target_link_libraries(${_t} PRIVATE cv_storage)
    add_dependencies(${_t} cvprintserver cv_make_demo_data)
  endif()
endforeach()
# The blood-group table decodes every printed code with the scan tool too.
if(TARGET client_main_blood_group_codes_test)
  add_dependencies(client_main_blood_group_codes_test cvscan)
endif()
# The Help menu's test opens the user guide the build makes.
if(TARGET client_main_menu_walk_qt)
  add_dependencies(client_main_menu_walk_qt client_user_guide)
endif()
# The shared client settings' test runs this machine's server and cvsync as
# two accounts, and stores the operator's connection settings as the
# window does.
if(TARGET client_main_shared_client_settings_test)
  target_link_libraries(client_main_shared_client_settings_test PRIVATE cvclient_widgets)
  add_dependencies(client_main_shared_client_settings_test cvsync cvprintserver cv_make_demo_data)
endif()
# The format folder's test reads the lists of format files the label windows offer.
if(TARGET client_main_format_folder_test)
  target_link_libraries(client_main_format_folder_test PRIVATE cvclient_labels_core)
  add_dependencies(client_main_format_folder_test cvsync cvprintserver cv_make_demo_data cvdemoprinter)
endif()
# The installation file's test runs cvsync as an operator.
if(TARGET client_main_cvsync_installation_test)
  add_dependencies(client_main_cvsync_installation_test cvsync)
endif()
# scripts/run run again on its own folder, for every demo kind.
if(TARGET client_main_run_twice_test)
  add_dependencies(client_main_run_twice_test cvsync cvprintserver cv_make_demo_data cvdemoprinter)
endif()
# scripts/run on a new folder, a demo folder and a site's own.
if(TARGET client_main_run_folders_test)
  add_dependencies(client_main_run_folders_test cvprintserver cv_make_demo_data cvdemoprinter)
endif()
