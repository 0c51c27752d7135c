# What `make install` installs and `make deb` packages: the stripped programs, both manual pages
# (gzipped), the examples and the documents under share/doc/zolta (the copyright file and NEWS
# as the upstream changelog). The Debian changelog and the lintian override are the package's
# own: only `make deb` puts them in.
include(GNUInstallDirs)
set(ZOLTA_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/zolta)
# The examples by name: a report or any other file a user leaves in examples/ is never
# installed or packaged.
set(ZOLTA_EXAMPLES continue.txt example.txt exchange.txt matrices.txt matrices25.txt singular.txt
  sys30.txt)
list(TRANSFORM ZOLTA_EXAMPLES PREPEND ${CMAKE_SOURCE_DIR}/examples/ OUTPUT_VARIABLE example_paths)

# `make run` starts zolta in a copy of the examples under the build folder, so a run never writes
# into the source tree; a report written there stays (only the examples themselves are copied).
foreach(example ${ZOLTA_EXAMPLES})
  configure_file(${CMAKE_SOURCE_DIR}/examples/${example} ${CMAKE_BINARY_DIR}/examples/${example}
    COPYONLY)
endforeach()
set(ZOLTA_MAINTAINER "Seed 6cb2ef1a maintainers <maintainers@users.noreply.c-seed-6cb2ef1a.example>")

find_program(GZIP_PROGRAM gzip REQUIRED)
# Compressed without a name or a time stamp, so the same sources give the same bytes.
function(gzipped_copy source target)
  add_custom_command(OUTPUT ${target}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${target}
    COMMAND ${GZIP_PROGRAM} -9nf ${target}
    DEPENDS ${source} VERBATIM)
endfunction()

set(gzipped_files)
foreach(page zolta praxen)
  gzipped_copy(${CMAKE_SOURCE_DIR}/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1)
  list(APPEND gzipped_files ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
gzipped_copy(${CMAKE_SOURCE_DIR}/NEWS ${CMAKE_BINARY_DIR}/package/changelog)
list(APPEND gzipped_files ${CMAKE_BINARY_DIR}/package/changelog.gz)
# The files of the package alone, in a tree of their own below the package's prefix.
set(ZOLTA_PACKAGE_ONLY ${CMAKE_BINARY_DIR}/package-only)
gzipped_copy(${CMAKE_SOURCE_DIR}/package/changelog
  ${ZOLTA_PACKAGE_ONLY}/${ZOLTA_DOC_DIR}/changelog.Debian)
list(APPEND gzipped_files ${ZOLTA_PACKAGE_ONLY}/${ZOLTA_DOC_DIR}/changelog.Debian.gz)
configure_file(${CMAKE_SOURCE_DIR}/package/lintian-overrides
  ${ZOLTA_PACKAGE_ONLY}/${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides/zolta COPYONLY)
add_custom_target(gzipped_documents ALL DEPENDS ${gzipped_files})

# The compiler's version notes (.comment) are of no use in an installed program; strip keeps
# them, so they go when the program is linked.
if(CMAKE_OBJCOPY)
  foreach(prog zolta praxen)
    if(TARGET ${prog})
      add_custom_command(TARGET ${prog} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${prog}> VERBATIM)
    endif()
  endforeach()
endif()

foreach(prog zolta praxen)
  if(TARGET ${prog})
    install(TARGETS ${prog} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/man/zolta.1.gz ${CMAKE_BINARY_DIR}/man/praxen.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${example_paths} DESTINATION ${ZOLTA_DOC_DIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/package/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
  DESTINATION ${ZOLTA_DOC_DIR})

# The Debian package: `make deb`, or `cpack -G DEB` in a build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zolta)
set(CPACK_PACKAGE_VERSION 1.1)
# The first packaging of the version: its Debian changelog is changelog.Debian.gz, beside the
# upstream one.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "${ZOLTA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "solver of linear equations and matrix multiplier for the console")
set(CPACK_PACKAGE_DESCRIPTION
  "Two console programs on one toolkit, for Linux terminals and scripts.\n"
  "zolta solves up to 30 simultaneous linear equations in 30 variables, typed in\n"
  "ordinary notation or read from a text file, and reports the solution and its\n"
  "inaccuracy on the screen, in a file or on the printer. praxen multiplies two\n"
  "matrices of up to 25 by 25 and lists both matrices and their product.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZOLTA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the programs' shared libraries; static PIE programs have none, and the
# package then depends on nothing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Printing hands the report to lp.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS cups-client)
# The package's own files, beside what the install rules install.
set(CPACK_INSTALLED_DIRECTORIES ${ZOLTA_PACKAGE_ONLY} ${CPACK_PACKAGING_INSTALL_PREFIX})
include(CPack)
