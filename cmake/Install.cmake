# Install rules: libraries with version and soname, the headers a caller includes
# under include/peptideindex/, the programs, the default aa.ini, a pkg-config file per
# library and a CMake package (find_package(PeptideIndexSuite)); `make package` builds a
# Debian package of the same.
include(CMakePackageConfigHelpers)
# Installing and packaging need the installed targets only, not every test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(suite_libraries SeqStore CleaveBase WeighMap ModSearch SeqLoader SeqSaver MirrorSet SeqCensus GeneLoader MergeCut GeneTurn)
set(suite_programs IndexBuild IndexPeek SeqConvert PeptideWindow PepMass)
set(suite_share_dir ${CMAKE_INSTALL_DATADIR}/peptideindex)

set_target_properties(${suite_libraries} PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})

install(TARGETS proteomics_sdk plugins_common ${suite_libraries} EXPORT PeptideIndexSuiteTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS ${suite_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${SUITE_SHARE_DIR}/aa.ini DESTINATION ${suite_share_dir})

# Headers: only what a caller includes, each library's api headers (cmake/Headers.cmake).

# CMake package.
set(suite_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/PeptideIndexSuite)
install(EXPORT PeptideIndexSuiteTargets NAMESPACE PeptideIndexSuite:: DESTINATION ${suite_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/PeptideIndexSuiteConfig.cmake.in
  ${CMAKE_BINARY_DIR}/PeptideIndexSuiteConfig.cmake INSTALL_DESTINATION ${suite_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/PeptideIndexSuiteConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/PeptideIndexSuiteConfig.cmake
  ${CMAKE_BINARY_DIR}/PeptideIndexSuiteConfigVersion.cmake DESTINATION ${suite_cmake_dir})

# pkg-config: suite_pkgconfig(<file stem> <library> <description> <requires>); headers are
# included as <peptideindex/...> from the one include folder.
function(suite_pkgconfig stem lib description requires)
  set(cflags " -I\${includedir}")
  # Relative to the file itself, so any install prefix works.
  file(RELATIVE_PATH up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" up "${up}")
  file(WRITE ${CMAKE_BINARY_DIR}/pkgconfig/${stem}.pc
"prefix=\${pcfiledir}/${up}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: ${stem}
Description: ${description}
Version: ${PROJECT_VERSION}
Requires: ${requires}
Libs: -L\${libdir} -l${lib}
Cflags:${cflags}
")
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${stem}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

suite_pkgconfig(seqstore SeqStore "Protein store: sequences by number, peptides by position" "")
suite_pkgconfig(cleavebase CleaveBase "Peptide index: chemistry, digestion, building and reading" "seqstore ACE")
suite_pkgconfig(weighmap WeighMap "Mass-to-peptide index: writer and readers" "cleavebase ACE")
suite_pkgconfig(modsearch ModSearch "Modified peptides answered from the unmodified peptide index" "cleavebase")
foreach(plugin SeqLoader SeqSaver MirrorSet SeqCensus GeneLoader MergeCut)
  string(TOLOWER ${plugin} stem)
  suite_pkgconfig(${stem} ${plugin} "Protein database plug-in ${plugin}" "")
endforeach()

# Debian package of everything installed above.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME peptideindex-suite)
set(CPACK_PACKAGE_VENDOR "PeptideIndex suite developers")
set(CPACK_PACKAGE_CONTACT "PeptideIndex suite developers <peptideindex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Peptide indexes of protein databases for tandem mass spectrometry searches")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The Python package needs numpy; the programs and libraries do not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-numpy")
include(CPack)
