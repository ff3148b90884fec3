# The command examples of README.md and docs/ run as written.
add_test(NAME doc_examples
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/suite/doc_examples.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(doc_examples PROPERTIES
  TIMEOUT 60
  ENVIRONMENT "${PXT_TEST_ENV}")
