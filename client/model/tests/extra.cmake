# The demo print test measures texts with the printer's font widths.
if(TARGET client_model_label_print_demo_test)
  target_link_libraries(client_model_label_print_demo_test PRIVATE cv_printing)
endif()
# The facility quadrants' test reads SATO jobs back by the SATO font's widths.
if(TARGET client_model_facility_quadrants_test)
  target_link_libraries(client_model_facility_quadrants_test PRIVATE cv_printing)
endif()
# The facility centring test reads SATO jobs back by the SATO font's widths.
if(TARGET client_model_facility_centring_test)
  target_link_libraries(client_model_facility_centring_test PRIVATE cv_printing)
endif()
