# pxr_probe: the resource library in a process of its own (library lookup tests,
# PCX benchmark). Built from the screen and resource sources with a display of
# its own, so the process loads no window system and starts as fast as a small tool.
file(GLOB PXR_PROBE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/screen/*.cpp ${CMAKE_SOURCE_DIR}/resources/*.cpp
  ${CMAKE_SOURCE_DIR}/screen/backends/null_backend.cpp)
add_executable(pxr_probe ${CMAKE_CURRENT_SOURCE_DIR}/pxr_probe.cpp ${PXR_PROBE_SOURCES})
target_include_directories(pxr_probe PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(pxr_probe PRIVATE
  PXT_EDIT_DATADIR="${CMAKE_INSTALL_PREFIX}/share/pxt_edit")
add_dependencies(pxt_tests pxr_probe)
# Timed as a whole process against netpbm: without the sanitizers it is linked
# statically, so start-up loads and relocates no shared library at all.
if(NOT PXT_SANITIZE AND NOT PXT_FUZZ)
  target_link_options(pxr_probe PRIVATE -static)
endif()
