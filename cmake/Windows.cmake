# The program on Windows: what `cmake --install` puts in one folder that runs
# from anywhere. Beside regulation.exe: Qt's DLLs, the MinGW runtime's, the
# windows platform plugin and the modern Windows styles (Windows 11's, which
# Qt picks on Windows 11, and Windows Vista's, which the window takes
# everywhere: ui/Application.cpp), all found from the
# imports of the .exe and the two plugins, none listed by hand.
# scripts/windows/package packs the folder into a zip and an installer.
# Included with the window, for Windows instead of cmake/Desktop.cmake.
# Debian's Qt, ours built from its source, leaves its plugins' packages out
# unless asked (QT_SKIP_AUTO_PLUGIN_INCLUSION, on by Debian's default): the
# two deployed here are asked for, with Qt's targets in this folder's scope.
set(QT_SKIP_AUTO_PLUGIN_INCLUSION OFF)
find_package(Qt6 REQUIRED COMPONENTS Widgets)
install(TARGETS regulation RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QModernWindowsStylePlugin> DESTINATION styles)

# The DLLs are looked for in Qt's bin folder and in the cross-compiler's own
# folders, where libstdc++, libgcc and winpthread are; what none of them holds
# is Windows' own (KERNEL32.dll, USER32.dll, the api-ms-win-* sets). The
# program's licence and Qt's go beside them.
get_target_property(regulation_qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(regulation_qt_bin "${regulation_qt_core}" DIRECTORY)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE regulation_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(regulation_gcc_dir "${regulation_libstdcxx}" DIRECTORY)
set(regulation_dll_dirs "${regulation_qt_bin}" "${regulation_gcc_dir}" "/usr/${MINGW_TRIPLET}/lib")

install(CODE "
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")
    set(regulation_strip \"${CMAKE_STRIP}\")
    set(regulation_dll_dirs \"${regulation_dll_dirs}\")
    set(regulation_dll_names \"${CMAKE_BINARY_DIR}/dll-names\")
    set(regulation_exe \"$<TARGET_FILE:regulation>\")
    set(regulation_plugins \"$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>;$<TARGET_FILE:Qt6::QModernWindowsStylePlugin>\")
")
install(CODE [[
    # Windows' DLL names know no case, and CMake looks for them by the name
    # an import gives, whose case it keeps on some versions and lowers on
    # others (3.25): the folders are seen through links of both names, the
    # first folder's DLL before a later one's of the same name.
    file(REMOVE_RECURSE "${regulation_dll_names}")
    file(MAKE_DIRECTORY "${regulation_dll_names}")
    foreach(dir IN LISTS regulation_dll_dirs)
        file(GLOB dlls "${dir}/*.dll")
        foreach(dll IN LISTS dlls)
            get_filename_component(name "${dll}" NAME)
            string(TOLOWER "${name}" lower)
            if(NOT EXISTS "${regulation_dll_names}/${lower}")
                file(CREATE_LINK "${dll}" "${regulation_dll_names}/${lower}" SYMBOLIC)
                if(NOT name STREQUAL lower)
                    file(CREATE_LINK "${dll}" "${regulation_dll_names}/${name}" SYMBOLIC)
                endif()
            endif()
        endforeach()
    endforeach()
    file(GET_RUNTIME_DEPENDENCIES
        EXECUTABLES "${regulation_exe}"
        MODULES ${regulation_plugins}
        DIRECTORIES "${regulation_dll_names}"
        PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
        RESOLVED_DEPENDENCIES_VAR links
        UNRESOLVED_DEPENDENCIES_VAR regulation_windows_dlls)
    list(JOIN regulation_windows_dlls " " windows_dlls)
    message(STATUS "Windows' own DLLs, not deployed: ${windows_dlls}")
    set(regulation_dlls)
    foreach(link IN LISTS links)
        file(READ_SYMLINK "${link}" dll)
        list(APPEND regulation_dlls "${dll}")
    endforeach()
    file(INSTALL ${regulation_dlls} DESTINATION "${CMAKE_INSTALL_PREFIX}")

    # A stripped install (cmake --install --strip) strips the DLLs and the
    # plugins too: Qt's release DLLs still carry their symbol tables.
    if(CMAKE_INSTALL_DO_STRIP)
        set(installed)
        foreach(file IN LISTS regulation_dlls regulation_plugins)
            get_filename_component(name "${file}" NAME)
            file(GLOB_RECURSE copy "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${name}")
            list(APPEND installed ${copy})
        endforeach()
        execute_process(COMMAND "${regulation_strip}" --strip-unneeded ${installed}
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
]])
# The program's own licence; the texts of all the others that the folder's
# parts come under, and their notices, are added by make windows-app
# (scripts/release/sbom-windows licenses), from what the bill of materials names.
install(FILES LICENSE DESTINATION licenses RENAME regulation-MIT.txt)
