# The PILF tokenizer and the Zebra translator under libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer.  The main build uses g++,
# so a script builds the target with clang++ and runs it for a bounded time.
add_test(NAME printing_pilf_zebra_fuzz
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/run_fuzz.sh
          ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/fuzz/pilf_zebra 30)
set_tests_properties(printing_pilf_zebra_fuzz PROPERTIES TIMEOUT 300)
