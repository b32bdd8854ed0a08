# SPDX-License-Identifier: GPL-3.0-or-later
# Install layout, desktop integration and the Debian package. Included after the programs
# and libraries, so that every target it names already exists.
include(GNUInstallDirs)

set(TRW_APP_ID org.trawler.Trawler)
# The version the programs print (trw --version) is the package's and the metainfo's.
set(TRW_VERSION ${PROJECT_VERSION})

install(TARGETS trw trwdownload RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The shipped translation goes into a folder of its own under a name trw does not load by
# itself, so that it never shadows another library on the loader's path.
if(TARGET trwlng_de)
  install(TARGETS trwlng_de LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/trawler)
endif()

install(FILES assets/desktop/${TRW_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES assets/desktop/${TRW_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES assets/icons/trawler-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${TRW_APP_ID}.png)
endforeach()
install(FILES assets/icons/${TRW_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES man/trw.1 man/trwdownload.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/trawler)

# cpack -G DEB: the run-time dependencies come from dpkg-shlibdeps over the installed
# binaries, so the package asks for exactly the Qt libraries they link.
set(CPACK_PACKAGE_NAME trawler)
set(CPACK_PACKAGE_VENDOR "Trawler developers")
set(CPACK_PACKAGE_CONTACT "Trawler developers" CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_VERSION ${TRW_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Search many Napster-protocol (OpenNap) servers at once")
set(CPACK_PACKAGE_DESCRIPTION
    "Trawler walks a whole list of Napster-protocol servers, sends the same search to each \
and merges every answer into one result list; its download engine trwdownload fetches \
the chosen files from the sharing peers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
