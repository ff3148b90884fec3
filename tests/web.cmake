# The web page in headless Chromium against the programs of this build (the
# page itself is built by Emscripten into web/ here first).
add_test(NAME web_page COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/web/run.sh ${CMAKE_BINARY_DIR})
set_tests_properties(web_page PROPERTIES TIMEOUT 1200 ENVIRONMENT "${PXT_TEST_ENV}")
