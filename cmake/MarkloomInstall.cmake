# Installing Markloom like a desktop program (GNUInstallDirs layout) and the
# Debian package built from that install through CPack.
#   bin/                      tessel, markloom-cli
#   share/markloom/           the program's data (found by paths::DataPath)
#   share/applications/       desktop entry
#   share/icons/hicolor/      icons at the usual sizes and a scalable one
#   share/mime/packages/      ".htt" templates and ".prj" project files
#   share/metainfo/           AppStream metainfo
#   share/man/man1/           a page for each program
set(pkg "${PROJECT_SOURCE_DIR}/packaging")

install(FILES "${PROJECT_SOURCE_DIR}/resources/markloom.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size 16 24 32 48 64 128 256)
  install(FILES "${pkg}/icons/${size}x${size}/markloom.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${pkg}/markloom.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${pkg}/markloom.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages")
configure_file("${pkg}/works.kestrel.Markloom.metainfo.xml.in"
               "${PROJECT_BINARY_DIR}/packaging/works.kestrel.Markloom.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/packaging/works.kestrel.Markloom.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# Man pages and the package's changelog go compressed, as Debian wants them.
# The commands of markloom-cli's page are its own --help texts, so the page
# never lags behind the program.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(cli_man "${PROJECT_BINARY_DIR}/packaging/markloom-cli.1")
add_custom_command(OUTPUT "${cli_man}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/packaging"
  COMMAND bash "${pkg}/cli-man.sh" "$<TARGET_FILE:markloom-cli>" "${pkg}/markloom-cli.1.in" "${cli_man}"
  DEPENDS markloom-cli "${pkg}/cli-man.sh" "${pkg}/markloom-cli.1.in" VERBATIM)
set(gz_files)
foreach(src IN ITEMS "${pkg}/tessel.1" "${cli_man}" "${pkg}/changelog")
  get_filename_component(name "${src}" NAME)
  set(out "${PROJECT_BINARY_DIR}/packaging/${name}.gz")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/packaging"
    COMMAND ${GZIP_EXECUTABLE} -9nc "${src}" > "${out}"
    DEPENDS "${src}" VERBATIM)
  list(APPEND gz_files "${out}")
endforeach()
add_custom_target(markloom_packaging_files ALL DEPENDS ${gz_files})
install(FILES "${PROJECT_BINARY_DIR}/packaging/tessel.1.gz" "${PROJECT_BINARY_DIR}/packaging/markloom-cli.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${pkg}/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/markloom")
install(FILES "${PROJECT_BINARY_DIR}/packaging/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/markloom"
        RENAME changelog.Debian.gz)

# The Debian package (scripts/markloom.sh package). Depends are computed
# from the binaries; the desktop database and MIME caches are refreshed by
# the file triggers of desktop-file-utils and shared-mime-info. The package
# owns only what the install above puts below /usr: settings, projects, key,
# macro and dictionary files of its users are never touched.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME markloom)
set(CPACK_PACKAGE_VENDOR "Kestrel-Works")
set(CPACK_PACKAGE_CONTACT "Markloom maintainers <maintainers@markloom.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the files of small web sites")
set(CPACK_PACKAGE_DESCRIPTION "Markloom edits the files of small web sites: HTML pages, HTT
templates, style sheets, scripts and text. It keeps web projects, expands
templates into HTML pages and publishes a project to a folder or to an FTP,
FTPS or SFTP server. markloom-cli runs the same engines from the command
line: template expansion, publishing, search and replace in files, spelling,
link checks and the FTP client.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no binary names them: the window system plugins, the
# web engine's helper process (the preview and reference windows), and the icon
# theme the program asks for (without it the tool bars show no icons), and the
# SVG image plugin that draws that theme's symbolic icons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, libqt6webenginecore6-bin, adwaita-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us | hunspell-dictionary, hunspell-de-de")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

if(MARKLOOM_BUILD_TESTS AND NOT MARKLOOM_CORE_TESTS_ONLY)
  # Needs the whole build (both programs), so it runs after the others.
  add_test(NAME Install.DestdirLayoutStartAndValidators
           COMMAND bash "${PROJECT_SOURCE_DIR}/tests/install/check-install.sh" "${PROJECT_BINARY_DIR}")
  set_tests_properties(Install.DestdirLayoutStartAndValidators PROPERTIES LABELS install TIMEOUT 300 RUN_SERIAL ON)
endif()
