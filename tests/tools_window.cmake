# The keys of the editing tools in the real SDL2 window, under Xvfb.
add_test(NAME tools_window
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
          bash ${CMAKE_CURRENT_SOURCE_DIR}/window/tools_window.sh
          $<TARGET_FILE:pxt_edit> ${CMAKE_BINARY_DIR}/PXT_EDIT.PXR)
set_tests_properties(tools_window PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 120
  ENVIRONMENT "${PXT_TEST_ENV}")
