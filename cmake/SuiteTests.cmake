# suite_add_tests(<prefix> LIBS <libs...>): one GoogleTest program per tests/*.cpp of the calling module.
function(suite_add_tests prefix)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(src ${test_sources})
    get_filename_component(name ${src} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      SUITE_SHARE_DIR="${SUITE_SHARE_DIR}" SUITE_TESTDATA_DIR="${SUITE_TESTDATA_DIR}"
      SUITE_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    if(name MATCHES "Long")
      set_tests_properties(${target} PROPERTIES LABELS long)
    endif()
  endforeach()
endfunction()
