# The real SDL2 window, driven by xdotool on a private Xvfb display.
add_executable(window_probe ${CMAKE_CURRENT_SOURCE_DIR}/window/probe.cpp)
target_link_libraries(window_probe PRIVATE pxt_core)
add_test(NAME window_sdl_input
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/with_xvfb.sh $<TARGET_FILE:window_probe>)
set_tests_properties(window_sdl_input PROPERTIES
  SKIP_RETURN_CODE 77
  TIMEOUT 180
  ENVIRONMENT "${PXT_TEST_ENV}")

# No display at all: the window is refused, quietly (the program prints its own message).
add_test(NAME window_sdl_no_display
  COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER
          $<TARGET_FILE:window_probe> --none)
set_tests_properties(window_sdl_no_display PROPERTIES
  ENVIRONMENT "${PXT_TEST_ENV}"
  PASS_REGULAR_EXPRESSION "^ok   PX_TESTMODE\\(18, 1\\) without a display: 0\n$")
# With a runtime directory but no session, SDL tries every driver down to the ones that show nothing.
add_test(NAME window_sdl_no_display_session
  COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR}
          $<TARGET_FILE:window_probe> --none)
set_tests_properties(window_sdl_no_display_session PROPERTIES
  ENVIRONMENT "${PXT_TEST_ENV}"
  PASS_REGULAR_EXPRESSION "ok   PX_TESTMODE\\(18, 1\\) without a display: 0\n$")
