# The PILF tokenizer and the Zebra translator under libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer.  The main build uses g++
# and libFuzzer needs clang, so the fuzz target is built by a sub-build of
# this same tree with clang (CV_FUZZ=ON, only the layers the target links),
# and the test runs it for a bounded time.  That sub-build is no part of
# the main build: a test of its own makes it (the fixture of the fuzz test),
# so that it runs beside the other tests, whose waits on their peers leave
# cores idle, instead of holding every test back until it is done.
# A sanitizer build of the tree (CV_SANITIZE) leaves the fuzz test to the
# main build.
if(CV_SANITIZE)
  return()
endif()
find_program(CV_CLANG clang)
find_program(CV_CLANGXX clang++)
set(_fuzz_dir ${CMAKE_BINARY_DIR}/fuzz)
if(CV_CLANG AND CV_CLANGXX)
  include(ExternalProject)
  set(_sanitize "-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
  ExternalProject_Add(pilf_zebra_fuzz_build
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${_fuzz_dir}/build
    CMAKE_CACHE_ARGS
      -DCMAKE_C_COMPILER:FILEPATH=${CV_CLANG}
      -DCMAKE_CXX_COMPILER:FILEPATH=${CV_CLANGXX}
      -DCMAKE_C_COMPILER_LAUNCHER:STRING=${CMAKE_C_COMPILER_LAUNCHER}
      -DCMAKE_CXX_COMPILER_LAUNCHER:STRING=${CMAKE_CXX_COMPILER_LAUNCHER}
      -DCMAKE_BUILD_TYPE:STRING=RelWithDebInfo
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO:STRING=${CMAKE_CXX_FLAGS_RELWITHDEBINFO}
      -DCMAKE_C_FLAGS_RELWITHDEBINFO:STRING=${CMAKE_C_FLAGS_RELWITHDEBINFO}
      -DCMAKE_C_FLAGS:STRING=${_sanitize}
      -DCMAKE_CXX_FLAGS:STRING=${_sanitize}
      -DCMAKE_EXE_LINKER_FLAGS:STRING=-fsanitize=address,undefined
      -DCV_FUZZ:BOOL=ON
      -DCV_BUILD_TESTS:BOOL=OFF
      -DCV_BUILD_BENCH:BOOL=OFF
      -DCV_BUILD_GUI:BOOL=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target pilf_zebra_fuzz --parallel 4
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL ON)
  add_test(NAME printing_pilf_zebra_fuzz_build
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target pilf_zebra_fuzz_build)
  # Started first (the highest cost), and given the time a clang build
  # with the sanitizers takes on a machine of two cores busy with tests.
  set_tests_properties(printing_pilf_zebra_fuzz_build PROPERTIES
    FIXTURES_SETUP pilf_zebra_fuzz COST 10000 TIMEOUT 3600)
  set(_fuzzer ${_fuzz_dir}/build/library/printing/tests/fuzz/pilf_zebra_fuzz)
else()
  set(_fuzzer "")  # the test then says that clang is missing
endif()
add_test(NAME printing_pilf_zebra_fuzz
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/run_fuzz.sh "${_fuzzer}" ${_fuzz_dir}/pilf_zebra 30)
set_tests_properties(printing_pilf_zebra_fuzz PROPERTIES TIMEOUT 300 COST 1000)
if(TARGET pilf_zebra_fuzz_build)
  set_tests_properties(printing_pilf_zebra_fuzz PROPERTIES FIXTURES_REQUIRED pilf_zebra_fuzz)
endif()
