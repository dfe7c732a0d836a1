# Headers are included by path, `<peptideindex/<folder>/Name.h>` (PeptideIndex/ dropped from the
# library's concern folders), and CMake decides who may see which. Each folder's headers are
# linked into three trees under the build folder:
#
#   include/api/<folder>/peptideindex/<path>/X.h       what a caller of the library needs; installed
#   include/internal/<folder>/peptideindex/<path>/X.h  other folders of the same library, the tests,
#                                                       benchmarks and fuzz targets
#   include/private/<folder>/peptideindex/<path>/X.h   the folder's own sources and tests only
#
# A folder's sources see its private tree, the api and internal trees of the folders it links,
# and nothing else, so an include across the layering fails to compile. Test infrastructure links
# suite_internal_headers (every api and internal tree).

add_library(suite_internal_headers INTERFACE)

# suite_include_path(<out var> <folder>): the path under peptideindex/ for a source folder.
function(suite_include_path out folder)
  string(REGEX REPLACE "^PeptideIndex/" "" path "${folder}")
  set(${out} ${path} PARENT_SCOPE)
endfunction()

function(_suite_header_tree level folder)
  suite_include_path(path ${folder})
  string(REPLACE "/" "_" id ${folder})
  set(root ${CMAKE_BINARY_DIR}/include/${level}/${id})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/peptideindex/${path})
  foreach(header ${ARGN})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${root}/peptideindex/${path}/${header} SYMBOLIC)
  endforeach()
  set(tree_root ${root} PARENT_SCOPE)
endfunction()

# suite_headers(<target> <folder> [API headers...] [INTERNAL headers...] [INSTALL])
# <folder> is relative to the project root; headers of the folder not named are private.
#   api:      PUBLIC on <target> (INTERFACE for an interface library)
#   internal: PUBLIC on an object library (its sibling folders link it), PRIVATE on any other
#   private:  PRIVATE on <target>; a test reaches them with suite_private_headers
# Every api and internal tree is also on suite_internal_headers. INSTALL installs the api headers
# and names the installed include root in <target>'s interface.
function(suite_headers target folder)
  cmake_parse_arguments(ARG "INSTALL" "" "API;INTERNAL" ${ARGN})
  file(GLOB all RELATIVE ${PROJECT_SOURCE_DIR}/${folder} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  set(private ${all})
  foreach(header ${ARG_API} ${ARG_INTERNAL})
    if(NOT header IN_LIST all)
      message(FATAL_ERROR "suite_headers: ${folder}/${header} does not exist")
    endif()
    list(REMOVE_ITEM private ${header})
  endforeach()
  get_target_property(type ${target} TYPE)

  _suite_header_tree(api ${folder} ${ARG_API})
  set_property(GLOBAL PROPERTY suite_api_tree_${folder} ${tree_root})
  target_include_directories(suite_internal_headers INTERFACE ${tree_root})
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${tree_root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${tree_root}>)
  endif()

  _suite_header_tree(internal ${folder} ${ARG_INTERNAL})
  set_property(GLOBAL PROPERTY suite_internal_tree_${folder} ${tree_root})
  target_include_directories(suite_internal_headers INTERFACE ${tree_root})
  if(type STREQUAL "OBJECT_LIBRARY")
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${tree_root}>)
  elseif(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} PRIVATE ${tree_root})
  endif()

  _suite_header_tree(private ${folder} ${private})
  set_property(GLOBAL PROPERTY suite_private_tree_${folder} ${tree_root})
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} PRIVATE ${tree_root})
  endif()

  if(ARG_INSTALL)
    suite_include_path(path ${folder})
    list(TRANSFORM ARG_API PREPEND ${PROJECT_SOURCE_DIR}/${folder}/ OUTPUT_VARIABLE sources)
    install(FILES ${sources} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/peptideindex/${path})
    target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  endif()
endfunction()

# suite_api_headers(<target> <folder>...): the folders' api trees PUBLIC on <target> (a library
# made of object libraries shows its callers these only).
function(suite_api_headers target)
  foreach(folder ${ARGN})
    get_property(root GLOBAL PROPERTY suite_api_tree_${folder})
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endforeach()
endfunction()

# suite_private_headers(<target> <folder>...): another target of the folder (its program, a second
# library) sees all of the folders' headers.
function(suite_private_headers target)
  foreach(folder ${ARGN})
    get_property(private GLOBAL PROPERTY suite_private_tree_${folder})
    get_property(internal GLOBAL PROPERTY suite_internal_tree_${folder})
    if(NOT private)
      message(FATAL_ERROR "suite_private_headers: no headers declared for ${folder}")
    endif()
    target_include_directories(${target} PRIVATE ${private} ${internal})
  endforeach()
endfunction()
