# The editor in the real SDL2 window under Xvfb, driven by xdotool; and the
# message it gives when no display can be opened.
find_package(X11 REQUIRED)
add_executable(close_window ${CMAKE_CURRENT_SOURCE_DIR}/window/close_window.cpp)
set_target_properties(close_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(close_window PRIVATE X11::X11)
add_dependencies(pxt_tests close_window)
add_test(NAME editor_window
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
          bash ${CMAKE_CURRENT_SOURCE_DIR}/window/editor_window.sh $<TARGET_FILE:pxt_edit> ${CMAKE_BINARY_DIR}/PXT_EDIT.PXR
               $<TARGET_FILE:close_window>)
set_tests_properties(editor_window PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 180
  ENVIRONMENT "${PXT_TEST_ENV}")

add_test(NAME editor_no_display
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/editor_no_display.sh $<TARGET_FILE:pxt_edit> ${CMAKE_BINARY_DIR}/PXT_EDIT.PXR)
set_tests_properties(editor_no_display PROPERTIES
  TIMEOUT 60
  ENVIRONMENT "${PXT_TEST_ENV}")

# The window's icon is the drawing of the installed one.
add_test(NAME editor_window_icon
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh
          bash ${CMAKE_CURRENT_SOURCE_DIR}/window/window_icon.sh $<TARGET_FILE:pxt_edit> ${CMAKE_BINARY_DIR}/PXT_EDIT.PXR
               ${CMAKE_BINARY_DIR}/icons/64x64/org.pxt_edit.pxt_edit.png)
set_tests_properties(editor_window_icon PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 60
  ENVIRONMENT "${PXT_TEST_ENV}")
