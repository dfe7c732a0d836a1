# suite_add_tests(<prefix> TESTS <tests/X.cpp...> LIBS <libs...>): one GoogleTest program per
# listed source, linked with the test-support library. Programs whose name holds "Long" get
# the label "long" (left out of the sanitizer run).
function(suite_add_tests prefix)
  cmake_parse_arguments(ARG "" "" "TESTS;LIBS" ${ARGN})
  foreach(src ${ARG_TESTS})
    get_filename_component(name ${src} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} suite_testsupport GTest::gtest GTest::gtest_main)
    # A test in <folder>/tests sees <folder>'s private headers.
    get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR}/${src} DIRECTORY)
    get_filename_component(dir ${dir} DIRECTORY)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    get_property(private_root GLOBAL PROPERTY suite_private_tree_${folder})
    if(private_root)
      target_include_directories(${target} PRIVATE ${private_root})
    endif()
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # A hang fails the suite instead of stalling it.
    if(name MATCHES "Long")
      set_tests_properties(${target} PROPERTIES LABELS long TIMEOUT 900)
    else()
      set_tests_properties(${target} PROPERTIES TIMEOUT 300)
    endif()
  endforeach()
endfunction()
