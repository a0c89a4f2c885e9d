# The set-up test runs the programs themselves.
if(TARGET demoprinter_demo_setup_test)
  if(TARGET cvprintserver AND TARGET cv_make_demo_data)
    add_dependencies(demoprinter_demo_setup_test cvprintserver cv_make_demo_data cvdemoprinter)
  endif()
endif()
