# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installing the game the way a Linux desktop expects it:
#   games/rollix                                 the game (Debian keeps games there)
#   share/rollix/Rollix.msf                      its data (found through ../share/rollix)
#   share/rollix/manual/                         the manual, the game's own web page
#   share/applications/<id>.desktop              the launcher
#   share/metainfo/<id>.metainfo.xml             the software centres' entry
#   share/icons/hicolor/<N>x<N>/apps/rollix.png  the icon, 16 … 512 pixels
#   share/man/man6/rollix.6.gz                   the manual page
#   share/doc/rollix/copyright, changelog.gz     the licences and the changes
# and `cpack -G DEB` makes the Debian packages: rollix of exactly that tree,
# and rollix-records of the records service's component (server/), each
# stripped, with their debugging symbols in a rollix-dbgsym and a
# rollix-records-dbgsym package, and Depends worked out from the libraries
# they link.
include(GNUInstallDirs)

set(ROLLIX_APP_ID io.github.rollix.rollix)
# The project's page, named after the AppStream id's io.github.rollix, and
# the address that answers for the packages.
set(ROLLIX_HOMEPAGE "https://rollix.github.io/")
set(ROLLIX_MAINTAINER "The Rollix developers <rollix@rollix.github.io>")

# The manual pages and the changelog go compressed, as Debian's policy asks,
# and reproducibly (no name or time in the gzip header).
set(ROLLIX_DIST ${CMAKE_BINARY_DIR}/dist)
add_custom_command(
  OUTPUT ${ROLLIX_DIST}/rollix.6.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ROLLIX_DIST}
  COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${CMAKE_BINARY_DIR}/rollix.6 ${ROLLIX_DIST}/rollix.6.gz
  DEPENDS ${CMAKE_BINARY_DIR}/rollix.6 manpage
  VERBATIM)
add_custom_command(
  OUTPUT ${ROLLIX_DIST}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ROLLIX_DIST}
  COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/dist/changelog ${ROLLIX_DIST}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/changelog
  VERBATIM)
add_custom_target(dist_docs ALL DEPENDS ${ROLLIX_DIST}/rollix.6.gz ${ROLLIX_DIST}/changelog.gz)

# The installed programs bind their symbols when they start, so that the
# relocation table stays read-only while they run.
target_link_options(rollix PRIVATE -Wl,-z,relro,-z,now)
target_link_options(rollix-records PRIVATE -Wl,-z,relro,-z,now)

install(TARGETS rollix RUNTIME DESTINATION games COMPONENT game)
install(FILES ${CMAKE_BINARY_DIR}/Rollix.msf DESTINATION ${CMAKE_INSTALL_DATADIR}/rollix COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${ROLLIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${ROLLIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT game)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor COMPONENT game)
install(FILES ${ROLLIX_DIST}/rollix.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${ROLLIX_DIST}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/rollix COMPONENT game)
# The manual the game opens as its web page, beside its data.
install(DIRECTORY ${CMAKE_BINARY_DIR}/manual/ DESTINATION ${CMAKE_INSTALL_DATADIR}/rollix/manual COMPONENT game)

set(CPACK_PACKAGE_NAME rollix)
set(CPACK_PACKAGE_VENDOR "The Rollix developers")
set(CPACK_PACKAGE_VERSION 1.14)
set(CPACK_PACKAGE_CONTACT "${ROLLIX_MAINTAINER}")
# Each package's description names its synopsis on its first line; no
# CPACK_PACKAGE_DESCRIPTION_SUMMARY, which CPack would put before it.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game records)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ROLLIX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ROLLIX_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SOURCE rollix)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The programs go stripped, their debugging symbols into the -dbgsym
# packages (.ddeb) by build id; CPack strips them itself when it takes the
# symbols out, so CPACK_STRIP_FILES stays off.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# The libraries' packages come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME rollix)
set(CPACK_DEBIAN_GAME_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_GAME_DESCRIPTION "soft-body physics platform game
Roll a soft rubber ring through levels of spline-warped terrain with water,
wind, glue and lights; it floats, swims or sinks by its material. Collect
jewels and stars to open the gates, or play timed rounds for the records.")
# What the game opens at run time besides the libraries it links: SDL loads
# the GL library through GLVND (libGL.so.1, libGLX.so.0), which needs a GLX
# vendor library and its drivers, and the start window reads its font from
# its file. The web pages open through xdg-open.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1, libglx0, libglx-mesa0 | libglx-vendor")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xdg-utils")

# The records service (its install rules are in server/): its own user, state
# and configuration, made and removed by its maintainer scripts.
set(CPACK_DEBIAN_RECORDS_PACKAGE_NAME rollix-records)
set(CPACK_DEBIAN_RECORDS_FILE_NAME DEB-DEFAULT)
# A web application, not a game: Debian keeps section games for packages
# with a game in /usr/games.
set(CPACK_DEBIAN_RECORDS_PACKAGE_SECTION web)
set(CPACK_DEBIAN_RECORDS_DESCRIPTION "records site of the Rollix game
The web service the game sends its players' records to, with the ladder of
the best players as plain HTML pages. It replays the runs sent with records
on the game's own levels and marks those that check out. It runs as a
systemd service of its own user on 127.0.0.1, with an nginx configuration
to serve it over https.")
set(CPACK_DEBIAN_RECORDS_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_RECORDS_PACKAGE_SUGGESTS "nginx")
set(CPACK_DEBIAN_RECORDS_PACKAGE_CONTROL_EXTRA
    "${CMAKE_SOURCE_DIR}/dist/records/postinst;${CMAKE_SOURCE_DIR}/dist/records/prerm;${CMAKE_SOURCE_DIR}/dist/records/postrm;${CMAKE_SOURCE_DIR}/dist/records/conffiles")
set(CPACK_DEBIAN_RECORDS_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
