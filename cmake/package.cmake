# The Debian package of the installed game: `cpack -G DEB` in a build folder, or `make deb`,
# which makes it from a Release build of the game alone, installed as Debian installs games.
set(CPACK_PACKAGE_NAME tessarine)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tessarine authors")
set(CPACK_PACKAGE_CONTACT "The Tessarine authors <tessarine@users.noreply.github.com>"
  CACHE STRING "The package's maintainer, as a name and an e-mail address")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sliding-tile picture puzzle")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# deb-files.cmake strips the binaries as Debian does (CPack's own stripping leaves the
# compiler's .comment section).
set(CPACK_STRIP_FILES OFF)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/tessarine/tessarine)
# The long description, under the summary.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessarine is a sliding-tile picture puzzle made for a 240 × 320 handheld
with a stylus. A picture is cut into a 4 × 4 grid of tiles and dealt at
random; the tile cut from its bottom-right corner is the blank, painted
black, wherever the deal puts it. Drag a tile that borders the blank into it
and let go past half-way: the tile takes the blank's cell, and the move is
counted. As the game's own Help says, about half of all deals cannot be
solved; the game never announces a finished board either, so aim for the
fewest moves.

It deals its own standard pictures or any BMP, GIF, JPEG or PNG picture
you choose.")
# The libraries' packages come from dpkg-shlibdeps; the font is read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wine")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
# Debian's own files: the copyright and the compressed changelog, documents and manual page;
# the binaries stripped.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-files.cmake)
set(CPACK_TESS_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_TESS_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_TESS_DOCDIR ${TESS_DOC_DIR})
set(CPACK_TESS_BINARIES ${CMAKE_INSTALL_BINDIR}/tessarine ${HANDHELD_DESKTOP_MODULE_DIR}/tessarine-desktop.so)
set(CPACK_TESS_STRIP ${CMAKE_STRIP})
include(CPack)
