# Installing like a desktop program (freedesktop layout under the prefix): the game and the game server in
# bin/, the resources in share/blib/ (the game looks there when there is no Resources/ beside it), a
# .desktop entry, AppStream metainfo and the icon in hicolor sizes. CPack turns the same into a .deb.
include(GNUInstallDirs)

set(BLIB_APP_ID co.fennick.blib)
set(BLIB_ICON_SIZES 32 48 64 128 192)
set(blib_icons_dir ${PROJECT_BINARY_DIR}/icons)
set(blib_icons_stamp ${PROJECT_BINARY_DIR}/icons.stamp)
add_custom_command(OUTPUT ${blib_icons_stamp}
  COMMAND ${BLIB_PYTHON} ${PROJECT_SOURCE_DIR}/dist/icons.py ${PROJECT_BINARY_DIR}/Resources/icon.png
          ${blib_icons_dir} ${BLIB_ICON_SIZES}
  COMMAND ${CMAKE_COMMAND} -E touch ${blib_icons_stamp}
  DEPENDS assets ${PROJECT_SOURCE_DIR}/dist/icons.py
  COMMENT "Scaling the desktop icon"
  VERBATIM)
add_custom_target(desktop-icons ALL DEPENDS ${blib_icons_stamp})
configure_file(${PROJECT_SOURCE_DIR}/dist/${BLIB_APP_ID}.metainfo.xml ${PROJECT_BINARY_DIR}/${BLIB_APP_ID}.metainfo.xml @ONLY)

install(TARGETS blib blib-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_BINARY_DIR}/Resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/blib)
install(FILES ${PROJECT_SOURCE_DIR}/dist/${BLIB_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/${BLIB_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${BLIB_ICON_SIZES})
  install(FILES ${blib_icons_dir}/${size}x${size}/apps/${BLIB_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(CPACK_PACKAGE_NAME blib)
set(CPACK_PACKAGE_VENDOR "blib")
set(CPACK_PACKAGE_CONTACT "blib developers <blib@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bubble shooter with a bounce preview, items and an island map")
set(CPACK_PACKAGE_INSTALL_DIRECTORY blib)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries come from dpkg-shlibdeps; the font is the text's fallback when the resources have none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
