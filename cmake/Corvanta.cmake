# Shared build helpers.

# Warnings for our own code; errors only where CV_WERROR asks for them
# (scripts/test and CI), so that a user's or a packager's build with another
# compiler never stops on a new warning.
option(CV_WERROR "Treat compiler warnings as errors" OFF)
function(cv_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12 at -O3 reports the standard library's own inlined code: string
  # concatenation as overlapping copies (GCC bug 105329) and comparing
  # byte vectors as over-long reads (GCC bug 105705); both are false
  # positives fixed in GCC 13.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overread)
  endif()
endfunction()

# A static layer of the library: cv_layer(<name> <layer below>...)
function(cv_layer name)
  # Every layer has at least one source, even before its folder has any.
  set(_anchor ${CMAKE_BINARY_DIR}/layers/${name}_anchor.cpp)
  if(NOT EXISTS ${_anchor})
    file(WRITE ${_anchor} "// layer anchor\n")
  endif()
  add_library(${name} STATIC ${_anchor})
  cv_strict(${name})
  set_target_properties(${name} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINKER_LANGUAGE CXX)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARGN)
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# Adds the sources of the calling folder (every *.cpp beside its CMakeLists).
function(cv_sources_here target)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  target_sources(${target} PRIVATE ${_srcs})
endfunction()

# A test program's own source is compiled without optimisation: it mostly
# waits on its peers, and what it tests (the library, the server, the
# windows) is built as it ships.  Its sources then take about half the
# compile time, and they are most of the build.
function(cv_test_program exe)
  target_compile_options(${exe} PRIVATE -O0)
endfunction()

# What test programs need built besides themselves: the decimal-comma
# locale of testsupport/comma_locale.h, made once per build folder.
function(cv_test_resources exe)
  add_dependencies(${exe} cv_comma_locale)
endfunction()

# One test executable per *_test.cpp file in the folder's tests/ directory.
#   cv_add_tests(<prefix> <libs...>)
# A test file whose name ends in _lpd_test.cpp talks to the shared LPD server
# and holds the "lpd" resource lock; one ending in _serial_test.cpp holds
# "serial".  The programs the folder names in CV_LONG_TESTS (their file
# names without ".cpp", set before the call) run cases that each take many
# seconds of processor time: they start among the first (COST) and may take
# the time a busy machine needs.  tests/extra.cmake, when present, is
# included afterwards for anything the glob cannot express.
function(cv_add_tests prefix)
  if(NOT CV_BUILD_TESTS)
    return()
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  foreach(t ${_tests})
    get_filename_component(_name ${t} NAME_WE)
    set(_exe ${prefix}_${_name})
    add_executable(${_exe} ${t})
    cv_strict(${_exe})
    cv_test_program(${_exe})
    target_link_libraries(${_exe} PRIVATE ${ARGN} cv_test_setup_failures GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${_exe} PRIVATE
      CV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" CV_BINARY_DIR="${CMAKE_BINARY_DIR}")
    cv_test_resources(${_exe})
    # The tests of a lock run one after another: they start before all
    # others (the highest cost; ctest starts the costly first), so that
    # their chain runs beside the rest rather than after it.
    set(_props "")
    if(_name MATCHES "_lpd_test$")
      list(APPEND _props RESOURCE_LOCK lpd COST 200)
    endif()
    if(_name MATCHES "_serial_test$")
      list(APPEND _props RESOURCE_LOCK serial COST 200)
    endif()
    set(_timeout 300)
    if(_name IN_LIST CV_LONG_TESTS)
      list(APPEND _props COST 100)
      set(_timeout 600)
    endif()
    gtest_discover_tests(${_exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${_timeout} ${_props})
  endforeach()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/extra.cmake)
    include(${CMAKE_CURRENT_SOURCE_DIR}/tests/extra.cmake)
  endif()
endfunction()

# A Qt Test program of one file, against a real print server with a demo
# folder and the demo printer.
#   cv_qt_test_program(<exe> <file> <libs...>)
function(cv_qt_test_program exe file)
  add_executable(${exe} ${file})
  set_target_properties(${exe} PROPERTIES AUTOMOC ON)
  cv_strict(${exe})
  cv_test_program(${exe})
  # Every window test may look for cut texts (client/link/layout).
  target_link_libraries(${exe} PRIVATE ${ARGN} Qt6::Test $<TARGET_NAME_IF_EXISTS:cvclient_layout_check>)
  target_compile_definitions(${exe} PRIVATE
    CV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" CV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  cv_test_resources(${exe})
  add_dependencies(${exe} cvprintserver cv_make_demo_data cvdemoprinter)
endfunction()

# One Qt Test program per tests/*_qt.cpp file, run headless; and one per
# tests/*_framed.cpp file, a window test that sends its keys and clicks
# through the X server (XTEST), run on a screen of Xvfb under openbox
# (testsupport/peers/framed-screen) at the smallest screen size.
#   cv_add_qt_tests(<prefix> <libs...>)
function(cv_add_qt_tests prefix)
  if(NOT CV_BUILD_TESTS OR NOT CV_BUILD_GUI)
    return()
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_qt.cpp)
  foreach(t ${_tests})
    get_filename_component(_name ${t} NAME_WE)
    set(_exe ${prefix}_${_name})
    cv_qt_test_program(${_exe} ${t} ${ARGN})
    add_test(NAME ${_exe} COMMAND ${_exe})
    # A Qt Test program is one test of many cases, among the longest:
    # started before the single cases of the Google Test programs (COST),
    # it ends no run alone on a core.
    # On the smallest screen the programs are made for (the layout check
    # reports a window outside its screen).
    set_tests_properties(${_exe} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_SOURCE_DIR}/testsupport/screens/1280x1024.json"
      TIMEOUT 300 COST 100)
  endforeach()
  file(GLOB _framed CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_framed.cpp)
  if(_framed)
    find_package(X11 REQUIRED)
    if(NOT X11_XTest_FOUND)
      message(FATAL_ERROR "libXtst is missing (Debian: libxtst-dev, scripts/packages-test.txt)")
    endif()
  endif()
  foreach(t ${_framed})
    get_filename_component(_name ${t} NAME_WE)
    set(_exe ${prefix}_${_name})
    cv_qt_test_program(${_exe} ${t} ${ARGN} X11::X11 X11::Xtst)
    add_test(NAME ${_exe} COMMAND ${CMAKE_SOURCE_DIR}/testsupport/peers/framed-screen 1280x1024 $<TARGET_FILE:${_exe}>)
    set_tests_properties(${_exe} PROPERTIES TIMEOUT 600 COST 100)
  endforeach()
endfunction()

# A client folder of dialogs: its widget-free core (core/*.cpp, the target
# cvclient_<name>_core over the given libraries) and its thin windows
# (*.cpp, cvclient_<name>_ui over the core and the shared widgets).
# tests/*_test.cpp test the core, tests/*_qt.cpp the windows.
function(cv_client_folder name)
  set(_core cvclient_${name}_core)
  file(GLOB _core_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/core/*.cpp)
  if(_core_srcs)
    add_library(${_core} STATIC ${_core_srcs})
    cv_strict(${_core})
    target_link_libraries(${_core} PUBLIC ${ARGN})
  else()
    add_library(${_core} INTERFACE)
    target_link_libraries(${_core} INTERFACE ${ARGN})
  endif()
  cv_add_tests(client_${name} ${_core})
  if(NOT CV_BUILD_GUI)
    return()
  endif()
  # Qt's imported targets are seen only in the folders that look them up.
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  set(_ui cvclient_${name}_ui)
  add_library(${_ui} STATIC)
  cv_sources_here(${_ui})
  set_target_properties(${_ui} PROPERTIES AUTOMOC ON)
  cv_strict(${_ui})
  target_link_libraries(${_ui} PUBLIC ${_core} cvclient_widgets)
  cv_add_qt_tests(client_${name} ${_ui})
endfunction()
