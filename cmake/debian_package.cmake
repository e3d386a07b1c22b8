# The Debian package: cpack -G DEB from a Release build. Players' files live
# in their home folders, which the package never touches, so removing it
# leaves them alone.

# Whoever builds a package maintains it, so the maintainer is given when the
# build is configured. Left unset, the package says so in the name and gives
# an address in .invalid, which reaches no one and never pretends to.
set(TOVRENIX_MAINTAINER_NAME "TOVRENIX unnamed packager" CACHE STRING "The Debian package's maintainer")
set(TOVRENIX_MAINTAINER_EMAIL "unset@invalid" CACHE STRING "The Debian package maintainer's e-mail address")
set(maintainer "${TOVRENIX_MAINTAINER_NAME} <${TOVRENIX_MAINTAINER_EMAIL}>")
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tovrenix)

# The copyright file in Debian's machine-readable format, made from LICENSE
# so that the two never say different things.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE has no copyright line followed by its terms")
endif()
set(copyright_holder ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" license_terms)
# The terms as a field's continuation: each line indented, blank lines " .".
string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " license_terms "${license_terms}")
file(WRITE ${CMAKE_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: TOVRENIX

Files: *
Copyright: ${copyright_holder}
License: Expat
 ${license_terms}
")

# The changelog, one entry per packaged release, dated by the release date.
find_program(DATE_PROGRAM date REQUIRED)
find_program(GZIP_PROGRAM gzip REQUIRED)
execute_process(COMMAND ${DATE_PROGRAM} -R -u -d "${TOVRENIX_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE TOVRENIX_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(TOVRENIX_PACKAGE_MAINTAINER ${maintainer})
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian_changelog.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
execute_process(COMMAND ${GZIP_PROGRAM} -9nf ${CMAKE_BINARY_DIR}/debian/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
  DESTINATION ${doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian_lintian_overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME tovrenix)

set(CPACK_PACKAGE_NAME tovrenix)
set(CPACK_PACKAGE_VENDOR "TOVRENIX developers")
set(CPACK_PACKAGE_CONTACT ${maintainer})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${maintainer})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player block puzzle in which every block is a rigid body")
set(CPACK_PACKAGE_DESCRIPTION "The well is split into two halves, one per player. Drop pieces of four colours;\n\
two blocks of one colour that meet at speed are cleared, blasts fling the rest,\n\
and chains become score and garbage for the opponent. Includes the settings\n\
tool tovrenix-config.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Installed under DESTDIR, so that files made at install time see the prefix
# of the package (/usr), not the folder it is assembled in.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Found at run time, so shlibdeps cannot see them: the faces the game and the
# tool ask fontconfig for, the soundfont of MIDI music, Qt's window plugins
# for X and for Wayland.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-ipafont-gothic, timgm6mb-soundfont, qt6-qpa-plugins, qt6-wayland")
include(CPack)

if(TOVRENIX_TESTS)
  # The package as lintian sees it. The tags an unset maintainer causes are
  # allowed only while it is unset, so a named maintainer must be clean.
  set(unset_maintainer_tags "")
  if(TOVRENIX_MAINTAINER_EMAIL STREQUAL "unset@invalid")
    set(unset_maintainer_tags "bogus-mail-host,bogus-mail-host-in-debian-changelog")
  endif()
  add_test(NAME package_lintian
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/tests/lintian_test.sh ${CMAKE_BINARY_DIR} "${unset_maintainer_tags}")
  # Alone: cpack first brings the build up to date, as it does for a person.
  set_tests_properties(package_lintian PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 RUN_SERIAL TRUE)
endif()
