# The library as an installed package (cmake --install BUILD --prefix PREFIX):
#   include/textscreen/              what a program includes (textscreen::textscreen)
#   include/textscreen-PART/         each part's own headers (machine, terminal, virtual, ...)
#   lib/libtextscreen*.a             the static libraries
#   lib/cmake/textscreen/            the CMake package, textscreen_add_program and the Windows
#                                    toolchain file (mingw-w64-x86_64.cmake)
#   lib/pkgconfig/textscreen*.pc     pkg-config: textscreen, textscreen-terminal, ... (one a part)
#   share/textscreen/                the templates of the generated mains and the page
# The parts for the terminal need neither unifont nor libpng; the picture is built with its font
# inside, and only the snapshot part links libpng. The browser's build (emcmake) of a program
# takes the library from a checkout (TEXTSCREEN_SOURCE_DIR): nothing is installed from it.

include(CMakePackageConfigHelpers)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/textscreen)
set(files_dir ${CMAKE_INSTALL_DATADIR}/textscreen)

# Every part of the library (textscreen_part) is installed but the web's, which only the browser's
# build links: the picture and the snapshot tool in a set of their own, the snapshot part, which
# links libpng; all the others in the set every program needs.
get_property(parts GLOBAL PROPERTY TEXTSCREEN_PARTS)
set(snapshot_set textscreen_bitmap_font textscreen_picture snapshot_core)
set(terminal_set "")
foreach(part IN LISTS parts)
    get_target_property(name ${part} EXPORT_NAME)
    if(NOT part IN_LIST snapshot_set AND NOT name MATCHES "^web")
        list(APPEND terminal_set ${part})
    endif()
endforeach()
if(NOT TARGET snapshot_core)
    set(snapshot_set "")
endif()

# A part's headers: its include folder, installed as include/textscreen-FOLDER.
install(DIRECTORY textscreen/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.hpp")
set(folders_installed "")
foreach(part IN LISTS terminal_set snapshot_set)
    get_target_property(folder ${part} TEXTSCREEN_FOLDER)
    get_target_property(headers ${part} TEXTSCREEN_HEADERS)
    if(folder AND NOT folder IN_LIST folders_installed)
        install(DIRECTORY ${headers}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/textscreen-${folder}
            FILES_MATCHING PATTERN "*.hpp")
        list(APPEND folders_installed ${folder})
    endif()
endforeach()

# The main of a program on its host: the terminal's, or in a Windows build the console's.
set(file_list cmake/program_check.cpp.in cmake/program_check.cmake cmake/compile_hints.sh)
if(WIN32)
    list(APPEND file_list textscreen/console/console_main.cpp.in)
else()
    list(APPEND file_list textscreen/terminal/terminal_main.cpp.in)
endif()
install(TARGETS ${terminal_set} EXPORT textscreen-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT textscreen-targets NAMESPACE textscreen:: DESTINATION ${package_dir})
if(snapshot_set)
    install(FILES tools/snapshot/cli.hpp tools/snapshot/programs.hpp
        tools/snapshot/program_sources.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/textscreen-snapshot)
    install(TARGETS ${snapshot_set} EXPORT textscreen-snapshot-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(EXPORT textscreen-snapshot-targets NAMESPACE textscreen:: DESTINATION ${package_dir})
    list(APPEND file_list tools/snapshot/snapshot_main.cpp.in tools/snapshot/embed_sources.cmake)
endif()

foreach(file IN LISTS file_list)
    get_filename_component(folder ${file} DIRECTORY)
    install(FILES ${file} DESTINATION ${files_dir}/${folder})
endforeach()

set(TEXTSCREEN_FILES_DIR ${files_dir})
configure_package_config_file(cmake/package/textscreenConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/package/textscreenConfig.cmake
    INSTALL_DESTINATION ${package_dir} PATH_VARS TEXTSCREEN_FILES_DIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/package/textscreenConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/textscreenConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/package/textscreenConfigVersion.cmake
    cmake/textscreen_program.cmake cmake/program_name_rule.json DESTINATION ${package_dir})
# The Windows toolchain file beside the package: a program's own Windows build names it (and
# through it finds this package, in a Windows build's prefix).
install(FILES cmake/mingw-w64-x86_64.cmake DESTINATION ${package_dir})

# pkg-config: textscreen-PART.pc for each part of the set every program needs (textscreen.pc for
# the core), each whole by itself: its include folders and its libraries with all they link, in
# the order a static link wants them.
function(_textscreen_link_order target visited_var order_var)
    set(visited ${${visited_var}})
    set(order ${${order_var}})
    list(APPEND visited ${target})
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link IN LISTS links)
        if(TARGET ${link})
            get_target_property(imported ${link} IMPORTED)
        endif()
        if(TARGET ${link} AND NOT imported AND NOT link IN_LIST visited)
            _textscreen_link_order(${link} visited order)
        endif()
    endforeach()
    list(PREPEND order ${target})
    set(${visited_var} ${visited} PARENT_SCOPE)
    set(${order_var} ${order} PARENT_SCOPE)
endfunction()

# And textscreen-snapshot.pc, the snapshot part with libpng, which textscreen-grade builds each copy
# against.
foreach(part IN LISTS terminal_set snapshot_set)
    set(visited "")
    set(order "")
    _textscreen_link_order(${part} visited order)
    set(PC_CFLAGS "-std=c++20 -I\${includedir}")
    set(PC_LIBS "-L\${libdir}")
    foreach(target IN LISTS order)
        get_target_property(folder ${target} TEXTSCREEN_FOLDER)
        if(folder AND NOT PC_CFLAGS MATCHES "textscreen-${folder}( |$)")
            string(APPEND PC_CFLAGS " -I\${includedir}/textscreen-${folder}")
        endif()
        get_target_property(file_name ${target} OUTPUT_NAME)
        if(NOT file_name)
            set(file_name ${target})
        endif()
        string(APPEND PC_LIBS " -l${file_name}")
    endforeach()
    if(part IN_LIST snapshot_set)
        string(APPEND PC_CFLAGS " -I\${includedir}/textscreen-snapshot")
        string(APPEND PC_LIBS " -lpng -lz")
    endif()
    get_target_property(name ${part} EXPORT_NAME)
    set(PC_NAME textscreen-${name})
    set(PC_DESCRIPTION "The text-screen library: its part ${name}")
    if(name STREQUAL "textscreen")
        set(PC_NAME textscreen)
        set(PC_DESCRIPTION "The text-screen library: what a program includes")
    endif()
    set(PC_VARIABLES "")
    if(name STREQUAL "terminal")
        # A program's main on the terminal is terminal_main.cpp.in with @name@ replaced.
        set(PC_DESCRIPTION "The text-screen library on a terminal")
        set(PC_VARIABLES "terminal_main=\${datadir}/textscreen/terminal/terminal_main.cpp.in")
    endif()
    if(name STREQUAL "snapshot")
        # NAME-snapshot's main is snapshot_main.cpp.in with @name@ replaced.
        set(PC_VARIABLES "snapshot_main=\${datadir}/tools/snapshot/snapshot_main.cpp.in")
    endif()
    configure_file(cmake/package/textscreen.pc.in ${CMAKE_CURRENT_BINARY_DIR}/package/${PC_NAME}.pc
        @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/${PC_NAME}.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
