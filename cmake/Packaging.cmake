# The Debian package (./package.sh runs `cpack -G DEB`) and the AppStream
# entry that software centres read.
include(GNUInstallDirs)

set(NIKORIBA_APPSTREAM_ID jp.kirinoha.nikoriba)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${NIKORIBA_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# What Debian asks of every package: the copyright, a changelog and a manual
# page, the last two compressed as dpkg's tools compress them (gzip -9n: no
# name or time stamp, the same bytes at every build).
set(NIKORIBA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/nikoriba)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${NIKORIBA_DOC_DIR})
# The manual page names the program folder as this build installs it.
string(REPLACE "-" "\\-" NIKORIBA_MAN_PROGRAM_DIR "${CMAKE_INSTALL_FULL_LIBDIR}/nikoriba")
configure_file(${PROJECT_SOURCE_DIR}/packaging/nikoriba.1.in ${PROJECT_BINARY_DIR}/packaging/nikoriba.1 @ONLY)
find_program(NIKORIBA_GZIP gzip REQUIRED)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
foreach(from IN ITEMS ${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/packaging/nikoriba.1)
  cmake_path(GET from FILENAME name)
  execute_process(COMMAND ${NIKORIBA_GZIP} -9nc ${from}
                  OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${NIKORIBA_DOC_DIR})
install(FILES ${PROJECT_BINARY_DIR}/packaging/nikoriba.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME nikoriba)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Nikoriba developers")
set(CPACK_PACKAGE_CONTACT "Nikoriba developers <maintainers@users.noreply.c-seed-7b6eba83.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "kaomoji collection that copies the picked face to the clipboard")
# One paragraph, wrapped as a Debian description is.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "ニコリバ (Nikoriba) keeps a collection of kaomoji, Japanese emoticons such as"
  "(・∀・), in categories and readings, and puts the face picked from a list on"
  "the clipboard. The faces come from the text export of an input-method user"
  "dictionary (IME or WXG layout in Shift_JIS, Mozc in UTF-8); a default"
  "collection of a few hundred faces is included. A copied face stays pasteable"
  "after the program ends.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The face lists' font: the program substitutes IPAPGothic for its Windows one.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
# wl-copy keeps a copied face after the end on Wayland; qt6-wayland is Qt's
# Wayland platform; the translations give Qt's dialogs Japanese buttons;
# xdg-open opens the help page where no desktop does; wtype types the paste
# key on sway; the colour emoji font draws the emoji some faces hold, which
# are boxes without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "wl-clipboard, qt6-wayland, qt6-translations-l10n, xdg-utils, wtype, fonts-noto-color-emoji")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
