# Undo, redo and save now on the control keys in the real SDL2 window, under Xvfb.
add_test(NAME undo_window
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
          bash ${CMAKE_CURRENT_SOURCE_DIR}/window/undo_window.sh
          $<TARGET_FILE:pxt_edit> ${CMAKE_BINARY_DIR}/PXT_EDIT.PXR)
set_tests_properties(undo_window PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 120
  ENVIRONMENT "${PXT_TEST_ENV}")
