# A paint drag in the real SDL2 window, under Xvfb, frame by frame against the
# script display's screenshots of the same input.
add_test(NAME drag_window
  COMMAND env WITH_XVFB_FBDIR=${CMAKE_CURRENT_BINARY_DIR}/drag_window_screen
          bash ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
          bash ${CMAKE_CURRENT_SOURCE_DIR}/window/drag_frames.sh
          $<TARGET_FILE:pxt_edit> ${CMAKE_BINARY_DIR}/PXT_EDIT.PXR)
set_tests_properties(drag_window PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 120
  ENVIRONMENT "${PXT_TEST_ENV}")
