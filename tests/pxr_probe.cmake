# pxr_probe: the resource library in a process of its own (library lookup tests, PCX benchmark).
add_executable(pxr_probe ${CMAKE_CURRENT_SOURCE_DIR}/pxr_probe.cpp)
target_link_libraries(pxr_probe PRIVATE pxt_core)
add_dependencies(pxt_tests pxr_probe)
