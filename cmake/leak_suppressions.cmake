# The sanitizer build's leak check with system libraries' leaks suppressed
# (tests/lsan_suppressions.txt), and the tests that show a leak of ours still
# fails.
set(TOVRENIX_LSAN_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/tests/lsan_suppressions.txt)

# CTest includes this before it runs any test, and the environment it sets is
# inherited by every test and every program a test starts. Options given by
# the caller are kept; the summary of suppressions used would be a line on
# stderr that the end-to-end tests count.
file(WRITE ${CMAKE_BINARY_DIR}/lsan_environment.cmake "\
if(NOT \"\$ENV{LSAN_OPTIONS}\" MATCHES \"suppressions=\")
  set(ENV{LSAN_OPTIONS} \"\$ENV{LSAN_OPTIONS}:suppressions=${TOVRENIX_LSAN_SUPPRESSIONS}:print_suppressions=0\")
endif()
")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/lsan_environment.cmake)

add_executable(deliberate_leak ${PROJECT_SOURCE_DIR}/cmake/tests/deliberate_leak.cpp)
target_link_libraries(deliberate_leak PRIVATE PkgConfig::FONTCONFIG)
add_test(NAME leak_check_library_leak_suppressed COMMAND deliberate_leak)
add_test(NAME leak_check_our_leak_fails COMMAND deliberate_leak ours)
# Each fails should the suppressions miss from the environment or hide too much.
set_tests_properties(leak_check_library_leak_suppressed PROPERTIES FAIL_REGULAR_EXPRESSION "LeakSanitizer")
set_tests_properties(leak_check_our_leak_fails PROPERTIES
  PASS_REGULAR_EXPRESSION "Direct leak of 64 byte.*LeakOfOurs")
