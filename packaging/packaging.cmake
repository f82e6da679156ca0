# What `cmake --install` puts where, and the Debian package CPack makes of it
# (scripts/package.sh builds it).
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(VELLICORD_DEB_RELEASE 1)
set(VELLICORD_DEB_VERSION "${PROJECT_VERSION}-${VELLICORD_DEB_RELEASE}")
set(VELLICORD_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/vellicord")

# Man pages and the changelog go in gzipped, without a time stamp, as Debian
# wants them.
set(VELLICORD_PACKAGING_OUT "${PROJECT_BINARY_DIR}/packaging")
# The version in them is the project's.
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in"
               "${VELLICORD_PACKAGING_OUT}/changelog.Debian" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/data/man/vellicord.1"
               "${VELLICORD_PACKAGING_OUT}/vellicord.1" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/data/man/vellicord-cli.1"
               "${VELLICORD_PACKAGING_OUT}/vellicord-cli.1" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/data/org.vellicord.Vellicord.metainfo.xml"
               "${VELLICORD_PACKAGING_OUT}/org.vellicord.Vellicord.metainfo.xml" @ONLY)
set(VELLICORD_GZIPPED)
foreach(source IN ITEMS "${VELLICORD_PACKAGING_OUT}/vellicord.1"
                        "${VELLICORD_PACKAGING_OUT}/vellicord-cli.1"
                        "${VELLICORD_PACKAGING_OUT}/changelog.Debian")
  get_filename_component(name "${source}" NAME)
  set(gz "${VELLICORD_PACKAGING_OUT}/${name}.gz")
  add_custom_command(OUTPUT "${gz}"
    COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh "${source}" "${gz}"
    DEPENDS "${source}" VERBATIM)
  list(APPEND VELLICORD_GZIPPED "${gz}")
endforeach()
add_custom_target(vellicord_packaging_files ALL DEPENDS ${VELLICORD_GZIPPED})

install(TARGETS vellicord vellicord-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/Vellicord.dat" "${PROJECT_SOURCE_DIR}/data/ReadMe.txt"
              "${PROJECT_SOURCE_DIR}/data/Vellicord-words.txt"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/vellicord")
install(FILES "${PROJECT_SOURCE_DIR}/data/vellicord.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/data/vellicord.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${VELLICORD_PACKAGING_OUT}/org.vellicord.Vellicord.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${VELLICORD_PACKAGING_OUT}/vellicord.1.gz" "${VELLICORD_PACKAGING_OUT}/vellicord-cli.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
# vellicord-cli's bash completion, made by the build from its declared options.
install(FILES "${PROJECT_BINARY_DIR}/src/vellicord-cli.bash"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME vellicord-cli)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/lintian-overrides"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME vellicord)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright"
              "${VELLICORD_PACKAGING_OUT}/changelog.Debian.gz"
        DESTINATION "${VELLICORD_DOC_DIR}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellicord)
set(CPACK_PACKAGE_VENDOR "Vellicord developers")
set(CPACK_PACKAGE_CONTACT "Vellicord developers <contact@vellicord.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Morse code practice and Morse audio")
set(CPACK_PACKAGE_DESCRIPTION
    "Vellicord keys text in Morse code, live through the sound card or into a
WAV, Ogg Vorbis, Opus, FLAC or MP3 file, with exact timing: speed, dash
length, gaps and the rise and fall of each tone can be set. Texts can be
typed, opened or generated as random practice groups, and the code table
(letters, figures, punctuation, prosigns, Wabun kana) can be edited.
.
The command-line program vellicord-cli renders and plays texts with the same
code table and settings, without a display.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${VELLICORD_DEB_RELEASE}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vellicord.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The standard dialogs follow the windows' language through Qt's own
# translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
