# The program on a Linux desktop: its id and what `cmake --install` puts in
# place, which the Debian package (debian/, make package) is made of. Included
# with the window.
include(GNUInstallDirs)

# AppStream takes only web addresses for screenshots, and the project has no
# public one yet. Given the address under which the repository's files are
# served, the metainfo shows docs/screenshot.png from there; without one it
# has no screenshot.
set(REGULATION_FILES_URL "" CACHE STRING
    "https:// address of the repository's files, for the screenshot in the metainfo")

# The project has no domain of its own yet: example.org stands in for it, as
# in the desktop id and the contact address, so the homepage is the one the
# id names until a packager gives the real one. The developer is named by the
# id's domain part.
set(REGULATION_HOMEPAGE "https://regulation.example.org/" CACHE STRING
    "https:// address of the project's homepage, for the metainfo")
string(REGEX REPLACE "\\.[^.]*$" "" REGULATION_DEVELOPER_ID "${REGULATION_APP_ID}")

# Writes the metainfo to `output`, with the screenshot from `files_url` if it
# is not empty; the tests make one with an address, too.
function(regulation_metainfo output files_url)
    set(REGULATION_SCREENSHOTS "")
    if(files_url)
        string(REGEX REPLACE "/+$" "" files_url "${files_url}")
        string(CONCAT REGULATION_SCREENSHOTS
            "  <screenshots>\n"
            "    <screenshot type=\"default\">\n"
            "      <caption>The window with the controller at rest</caption>\n"
            "      <image>${files_url}/docs/screenshot.png</image>\n"
            "    </screenshot>\n"
            "  </screenshots>")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/data/${REGULATION_APP_ID}.metainfo.xml.in ${output} @ONLY)
endfunction()

set(REGULATION_METAINFO ${PROJECT_BINARY_DIR}/data/${REGULATION_APP_ID}.metainfo.xml)
regulation_metainfo(${REGULATION_METAINFO} "${REGULATION_FILES_URL}")

install(TARGETS regulation RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cmake --install --strip, and the package) also drops the
# compiler's notes from the binary, as Debian's own packages do (dh_strip).
install(CODE "set(regulation_strip \"${CMAKE_STRIP}\")
    set(regulation_binary \"${CMAKE_INSTALL_BINDIR}/regulation\")")
install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND "${regulation_strip}" --remove-section=.comment --remove-section=.note
            "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${regulation_binary}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
]])
install(FILES data/${REGULATION_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${REGULATION_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48)
    install(FILES ui/icons/regulation-${size}.png RENAME regulation.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ui/icons/regulation.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The manual page and the changelog are installed compressed, the way Debian
# wants them: gzip -n leaves out the name and time, so that the same sources
# give the same package. The copyright and the changelog are the Debian
# package's own (debian/); its build installs those two through debhelper and
# turns REGULATION_INSTALL_DOCS off.
option(REGULATION_INSTALL_DOCS "Install the copyright and the changelog" ON)
set(compressed)
foreach(file data/regulation.1 debian/changelog)
    get_filename_component(name ${file} NAME)
    set(copy ${PROJECT_BINARY_DIR}/data/${name})
    add_custom_command(OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${file} ${copy}
        COMMAND gzip -9nf ${copy}
        DEPENDS ${PROJECT_SOURCE_DIR}/${file} VERBATIM)
    list(APPEND compressed ${copy}.gz)
endforeach()
add_custom_target(regulation_compressed_docs ALL DEPENDS ${compressed})
install(FILES ${PROJECT_BINARY_DIR}/data/regulation.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(REGULATION_INSTALL_DOCS)
    install(FILES ${PROJECT_BINARY_DIR}/data/changelog.gz debian/copyright
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
