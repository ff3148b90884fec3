# The web page in headless Chromium against the programs of this build (the
# page itself is built by Emscripten into web/ here first).
add_test(NAME web_page COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/web/run.sh ${CMAKE_BINARY_DIR})
# The longest test by far: started first, so the rest runs beside it.
set_tests_properties(web_page PROPERTIES TIMEOUT 1200 COST 10000 ENVIRONMENT "${PXT_TEST_ENV}")
