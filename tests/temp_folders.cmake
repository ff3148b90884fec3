# The tests clean up after themselves: the death tests (whose children end in
# exit() without unwinding) run with a temporary folder of their own, which
# must be empty after them.
add_test(NAME tests_leave_no_folders
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/suite/temp_folders.sh $<TARGET_FILE:pxt_tests>
          "FontFileDeathTest.*:LoadFont.*:ScriptDisplay.*:PxrOpen.*")
set_tests_properties(tests_leave_no_folders PROPERTIES
  TIMEOUT 120
  ENVIRONMENT "${PXT_TEST_ENV}")
