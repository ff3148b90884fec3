# The desktop entry's command line on a BDF in the real SDL2 window, under Xvfb:
# a character beyond ASCII typed through the keyboard reaches its glyph.
add_test(NAME pages_window
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
          bash ${CMAKE_CURRENT_SOURCE_DIR}/window/pages_window.sh
          $<TARGET_FILE:pxt_edit> ${CMAKE_BINARY_DIR}/PXT_EDIT.PXR ${CMAKE_SOURCE_DIR}/desktop)
set_tests_properties(pages_window PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 120
  ENVIRONMENT "${PXT_TEST_ENV}")
