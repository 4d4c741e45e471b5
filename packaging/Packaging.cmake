# What a Linux package holds beside the programs, the menu entry, the icons and the file
# type (app/ installs those): the manual pages, the software centre's description, the
# licence and the changelog; and the Debian package that CPack makes of the install tree
# (tools/package-deb.sh builds it).
include(GNUInstallDirs)

# Where the project lives; the software centre's screenshot is read from there.
set(TLK_HOMEPAGE "https://tlkedit.example.org" CACHE STRING "The project's home page")
set(TLK_APPSTREAM_ID "org.example.tlkedit" CACHE STRING "The software centre's id of the editor")
set(TLK_MAINTAINER "tlkedit developers <tlkedit@example.org>" CACHE STRING
    "Who the Debian package names as its maintainer")

# The release date: the time of the commit built (SOURCE_DATE_EPOCH), so that two builds of
# one commit give the same files.
string(TIMESTAMP TLK_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP TLK_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(pkg ${PROJECT_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/man/tlkedit.1 ${pkg}/tlkedit.1 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/man/tlktool.1 ${pkg}/tlktool.1 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/linux/changelog.in ${pkg}/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/linux/tlkedit.metainfo.xml.in
               ${pkg}/${TLK_APPSTREAM_ID}.metainfo.xml @ONLY)

# The licence as a machine-readable copyright file: LICENSE's text, indented, with a
# lone dot for each empty line.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines)
set(licence "")
foreach(line IN LISTS licence_lines)
  if(line STREQUAL "")
    string(APPEND licence " .\n")
  else()
    string(APPEND licence " ${line}\n")
  endif()
endforeach()
file(WRITE ${pkg}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: tlkedit\n"
  "Source: ${TLK_HOMEPAGE}\n"
  "\n"
  "Files: *\n"
  "Copyright: 2026 the tlkedit developers\n"
  "License: Expat\n"
  "${licence}")

# Manual pages and the changelog are installed compressed, without a time stamp in the
# archive.
find_program(TLK_GZIP gzip REQUIRED)
set(compressed "")
foreach(file tlkedit.1 tlktool.1 changelog)
  add_custom_command(OUTPUT ${pkg}/${file}.gz
    COMMAND ${TLK_GZIP} -n -9 -c ${pkg}/${file} > ${pkg}/${file}.gz
    DEPENDS ${pkg}/${file}
    COMMENT "Compressing ${file}")
  list(APPEND compressed ${pkg}/${file}.gz)
endforeach()
add_custom_target(tlk_package_files ALL DEPENDS ${compressed})

install(FILES ${pkg}/tlkedit.1.gz ${pkg}/tlktool.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pkg}/${TLK_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${pkg}/copyright ${pkg}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tlkedit)

# The Debian package: tlkedit_VERSION_ARCH.deb. Its dependencies are those of the shared
# libraries the programs link (dpkg-shlibdeps); the spelling dictionaries are a suggestion.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tlkedit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the tlkedit developers")
set(CPACK_PACKAGE_CONTACT ${TLK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the talk tables (.tlk) of Vardelm")
set(CPACK_PACKAGE_DESCRIPTION
    "Opens, edits, searches and saves the \"TLK V3.0\" talk tables in which the
role-playing game Vardelm keeps its lines of dialogue, fast on a million
entries: undo and redo, find, replace and filter with regular expressions,
translation against a reference table with checks and spell-checking, export
to JSON lines, CSV and gettext PO and import back, any single-byte code page.
Saving never puts the old file at risk.

The package also holds tlktool, the command-line companion for scripts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TLK_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "hunspell-en-us | hunspell-dictionary")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)
include(CPack)
