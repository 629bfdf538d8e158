# Installing the game the way a Linux desktop expects it:
#   bin/rollix                                   the game
#   share/rollix/Rollix.msf                      its data (found through ../share/rollix)
#   share/rollix/manual/                         the manual, the game's own web page
#   share/applications/<id>.desktop              the launcher
#   share/metainfo/<id>.metainfo.xml             the software centres' entry
#   share/icons/hicolor/<N>x<N>/apps/rollix.png  the icon, 16 … 512 pixels
#   share/man/man6/rollix.6                      the manual page
# and `cpack -G DEB` makes a Debian package of exactly that tree, its
# Depends worked out from the libraries the game links.
include(GNUInstallDirs)

set(ROLLIX_APP_ID io.github.rollix.Rollix)

install(TARGETS rollix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(FILES ${CMAKE_BINARY_DIR}/Rollix.msf DESTINATION ${CMAKE_INSTALL_DATADIR}/rollix COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${ROLLIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${ROLLIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT game)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor COMPONENT game)
install(FILES ${CMAKE_BINARY_DIR}/rollix.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
# The manual the game opens as its web page, beside its data.
install(DIRECTORY ${CMAKE_BINARY_DIR}/manual/ DESTINATION ${CMAKE_INSTALL_DATADIR}/rollix/manual COMPONENT game)

set(CPACK_PACKAGE_NAME rollix)
set(CPACK_PACKAGE_VENDOR "Rollix")
set(CPACK_PACKAGE_VERSION 1.14)
set(CPACK_PACKAGE_CONTACT "Rollix developers <rollix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "soft-body physics platform game")
set(CPACK_PACKAGE_DESCRIPTION
    "Roll a soft rubber ring through levels of spline-warped terrain with water,\n wind, glue and lights; it floats, swims or sinks by its material.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL game)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries' packages come from dpkg-shlibdeps; the start window's font
# is read from its file at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
