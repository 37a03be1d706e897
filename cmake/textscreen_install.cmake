# The library as an installed package (cmake --install BUILD --prefix PREFIX):
#   include/textscreen/              what a program includes (textscreen::textscreen)
#   include/textscreen-PART/         each part's own headers (machine, terminal, virtual, ...)
#   lib/libtextscreen*.a             the static libraries
#   lib/cmake/textscreen/            the CMake package and textscreen_add_program
#   lib/pkgconfig/textscreen*.pc     pkg-config: textscreen, textscreen-terminal, ...
#   share/textscreen/                the templates of the generated mains and the page
# The parts for the terminal need neither unifont nor libpng; the picture is built with its font
# inside, and only the snapshot part links libpng. The browser's build (emcmake) of a program
# takes the library from a checkout (TEXTSCREEN_SOURCE_DIR): nothing is installed from it.

include(CMakePackageConfigHelpers)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/textscreen)
set(files_dir ${CMAKE_INSTALL_DATADIR}/textscreen)

# A part's headers: its include folder, installed as include/textscreen-FOLDER.
function(textscreen_install_headers folder source)
    install(DIRECTORY ${source}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/textscreen-${folder}
        FILES_MATCHING PATTERN "*.hpp")
endfunction()

install(DIRECTORY textscreen/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.hpp")
foreach(folder IN ITEMS machine keyboard terminal trace virtual)
    textscreen_install_headers(${folder} textscreen/${folder}/include)
endforeach()

# The terminal's set: every program needs it.
set(terminal_targets textscreen textscreen_machine textscreen_keyboard textscreen_key_decoder
    textscreen_trace textscreen_terminal textscreen_virtual)
set(file_list textscreen/terminal/terminal_main.cpp.in cmake/program_check.cpp.in)
install(TARGETS ${terminal_targets} EXPORT textscreen-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT textscreen-targets NAMESPACE textscreen:: DESTINATION ${package_dir})

# The snapshot part: the picture (its font inside) and the snapshot tool without its table.
if(TARGET snapshot_core)
    textscreen_install_headers(picture textscreen/picture/include)
    install(FILES tools/snapshot/cli.hpp tools/snapshot/programs.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/textscreen-snapshot)
    install(TARGETS textscreen_font_reader textscreen_picture snapshot_core
        EXPORT textscreen-snapshot-targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(EXPORT textscreen-snapshot-targets NAMESPACE textscreen:: DESTINATION ${package_dir})
    list(APPEND file_list tools/snapshot/snapshot_main.cpp.in)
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
    cmake/textscreen_program.cmake DESTINATION ${package_dir})

# pkg-config: textscreen_pc(NAME DESCRIPTION REQUIRES CFLAGS LIBS [VARIABLES]).
function(textscreen_pc name description requires cflags libs)
    set(PC_NAME ${name})
    set(PC_DESCRIPTION ${description})
    set(PC_REQUIRES ${requires})
    set(PC_CFLAGS ${cflags})
    set(PC_LIBS ${libs})
    set(PC_VARIABLES "${ARGN}")
    configure_file(cmake/package/textscreen.pc.in ${CMAKE_CURRENT_BINARY_DIR}/package/${name}.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/${name}.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
set(inc "-I\${includedir}/textscreen")
textscreen_pc(textscreen "The text-screen library: what a program includes" ""
    "-std=c++20 -I\${includedir}" "-L\${libdir} -ltextscreen")
textscreen_pc(textscreen-machine "The text-screen library: the machine's side" "textscreen"
    "${inc}-machine" "-L\${libdir} -ltextscreen_machine")
textscreen_pc(textscreen-keyboard "The text-screen library: the PC keyboard as data" "textscreen"
    "${inc}-keyboard" "-L\${libdir} -ltextscreen_keyboard")
textscreen_pc(textscreen-trace "The text-screen library: the trace of the firmware calls"
    "textscreen-machine" "${inc}-trace" "-L\${libdir} -ltextscreen_trace")
textscreen_pc(textscreen-virtual "The text-screen library: the virtual PC" "textscreen-machine"
    "${inc}-virtual" "-L\${libdir} -ltextscreen_virtual")
# A program's main on the terminal is terminal_main.cpp.in with @name@ replaced.
textscreen_pc(textscreen-terminal "The text-screen library on a terminal"
    "textscreen-machine textscreen-keyboard textscreen-trace" "${inc}-terminal"
    "-L\${libdir} -ltextscreen_terminal -ltextscreen_key_decoder"
    "terminal_main=\${datadir}/textscreen/terminal/terminal_main.cpp.in")
