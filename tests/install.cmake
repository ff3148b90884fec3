# Installing: a temporary prefix and the installed editor run from elsewhere;
# the desktop files and manual pages through their validators; make run.
add_test(NAME install_run
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/install_run.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
add_test(NAME desktop_and_man_valid
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/validate.sh ${CMAKE_SOURCE_DIR})
add_test(NAME make_run
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/make_run.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
add_test(NAME install_staged
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/staged.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(install_run desktop_and_man_valid make_run install_staged PROPERTIES
  TIMEOUT 60
  ENVIRONMENT "${PXT_TEST_ENV}")
# Each install writes the build folder's install manifest: one at a time.
set_tests_properties(install_run install_staged PROPERTIES RESOURCE_LOCK install_manifest)
add_test(NAME package_build
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/package_build.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(package_build PROPERTIES TIMEOUT 120)
# The font tool as it ships (Release, static where it links): it writes what the test build writes.
add_test(NAME release_tool
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/release_tool.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(release_tool PROPERTIES TIMEOUT 600)
