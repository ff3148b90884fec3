# The window's starting scale on screens of two sizes, and the display numbers
# the real-window tests take (PXT_X_DISPLAYS).
foreach(size 2560x1600:3 1280x1024:2)
  string(REPLACE ":" ";" parts ${size})
  list(GET parts 0 screen)
  list(GET parts 1 scale)
  add_test(NAME editor_scale_${screen}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh --screen ${screen}x24
            bash ${CMAKE_CURRENT_SOURCE_DIR}/window/editor_scale.sh $<TARGET_FILE:pxt_edit>
                 ${CMAKE_BINARY_DIR}/PXT_EDIT.PXR ${scale})
  set_tests_properties(editor_scale_${screen} PROPERTIES
    SKIP_RETURN_CODE 77
    TIMEOUT 120
    ENVIRONMENT "${PXT_TEST_ENV}")
endforeach()

add_test(NAME xvfb_display_range
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/display_range.sh ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh)
set_tests_properties(xvfb_display_range PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 60)
