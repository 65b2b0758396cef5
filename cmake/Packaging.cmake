# What an installed copy carries beside the program (its licence, changelog and manual page, as
# Debian lays them out) and the Debian package: cmake --build build --target package, or cpack
# in the build folder.
include(GNUInstallDirs)

set(DEMOBIVISTA_CONTACT "DemoBivista developers <demobivista@users.noreply.github.com>")
set(DEMOBIVISTA_HOMEPAGE "https://github.com/demobivista/demobivista")
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/demobivista)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${packaging_dir}/copyright.in
             ${packaging_dir}/changelog ${packaging_dir}/demobivista.1)

# The machine-readable copyright file, from LICENSE: its copyright line, and the licence text
# below it, indented, with " ." for each empty line.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) ...\" line followed by the licence text")
endif()
set(DEMOBIVISTA_COPYRIGHT ${CMAKE_MATCH_1})
string(REPLACE "\n\n" "\n.\n" license_text "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " license_text " ${license_text}")
set(DEMOBIVISTA_LICENSE_TEXT ${license_text})
configure_file(${packaging_dir}/copyright.in ${packaging_out}/copyright @ONLY)

# Debian keeps the changelog and manual pages compressed at the highest level, with no time stamp.
find_program(GZIP gzip REQUIRED)
foreach(pair "changelog;changelog.gz" "demobivista.1;demobivista.1.gz")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  execute_process(COMMAND ${GZIP} -9nc INPUT_FILE ${packaging_dir}/${source}
                  OUTPUT_FILE ${packaging_out}/${compressed} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

install(FILES ${packaging_out}/copyright ${packaging_out}/changelog.gz DESTINATION ${doc_dir})
install(FILES ${packaging_out}/demobivista.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME demobivista)
set(CPACK_PACKAGE_VENDOR "The DemoBivista developers")
set(CPACK_PACKAGE_CONTACT ${DEMOBIVISTA_CONTACT})
set(CPACK_PACKAGE_HOMEPAGE_URL ${DEMOBIVISTA_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Principal and discriminant axes of two synthetic point clouds")
set(CPACK_PACKAGE_DESCRIPTION "A small teaching program: it samples two point clouds in rotated
ellipses and draws their principal axis (ACP) and their Fisher discriminant
axis (AFD). Its texts are in French.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries come from the shared-library scan; the platform plugins and a font are loaded
# at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins (>= 6.4), fonts-liberation2 | fonts-dejavu-core")
include(CPack)
