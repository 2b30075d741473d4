# Installation: `cmake --install` lays out the program folder under
# lib/teliq-veridon (executables, definitions, languages and the marker that
# makes each user's quarantine, scan cache and logs go to their own data
# folder), commands in bin as links into it, the desktop entry, the icon and
# the AppStream metadata. `cpack` makes a Debian package of the same tree.
include(GNUInstallDirs)

# A program folder is lib/<package>, never the multiarch library folder.
set(VERIDON_INSTALL_PROGRAM_DIR lib/teliq-veridon)
set(VERIDON_APP_ID com.teliq.Veridon)

set(veridon_programs veridon veridon-scan veridon-defs)
if(TARGET ORVELtray)
  list(APPEND veridon_programs ORVELtray)
endif()
install(TARGETS ${veridon_programs} RUNTIME DESTINATION ${VERIDON_INSTALL_PROGRAM_DIR})
install(FILES ${VERIDON_PROGRAM_DIR}/Core.def ${VERIDON_PROGRAM_DIR}/Addition.def
              ${PROJECT_SOURCE_DIR}/packaging/installed-program-folder
        DESTINATION ${VERIDON_INSTALL_PROGRAM_DIR})
install(DIRECTORY ${VERIDON_PROGRAM_DIR}/Language DESTINATION ${VERIDON_INSTALL_PROGRAM_DIR}
        FILES_MATCHING PATTERN "*.lng")

# The commands: relative links, so the tree works wherever it is unpacked; each
# program finds its program folder through the link's target.
file(RELATIVE_PATH veridon_bin_to_program /${CMAKE_INSTALL_BINDIR} /${VERIDON_INSTALL_PROGRAM_DIR})
set(veridon_link_dir ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${veridon_link_dir})
foreach(command veridon veridon-scan veridon-defs)
  file(CREATE_LINK ${veridon_bin_to_program}/${command} ${veridon_link_dir}/${command} SYMBOLIC)
  install(FILES ${veridon_link_dir}/${command} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

configure_file(${PROJECT_SOURCE_DIR}/packaging/${VERIDON_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${VERIDON_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${VERIDON_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${VERIDON_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/src/ui/resources/icons/logo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VERIDON_APP_ID}.svg)

# Debian package: `cpack` in the build folder (scripts/package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME teliq-veridon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Teliq Information Technology")
set(CPACK_PACKAGE_CONTACT "Teliq Veridon developers <veridon@teliq.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "anti-spyware scanner for Wine prefixes")
set(CPACK_PACKAGE_DESCRIPTION
    "Teliq Veridon scans a Wine prefix and the host file system for spyware: processes, files,
registry, browser helper objects, system hijacks and tracking cookies. What it finds is
quarantined before it is removed. Includes the window, the command-line scanner and the
definition archive tool.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "clamav, ufw")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.teliq.invalid/veridon")
include(CPack)
