# textscreen_add_program(NAME SOURCES file.cpp... [LINKS target...])
#
# Makes a program of a run(): NAME's sources define `void NAME::run()`, the program from its start
# to its end (in NAME.cpp, where the build checks it; or in any of them), and this function gives
# it everything around it:
#   NAME_program    its code as a library (the tests of this tree run it on a virtual PC);
#   NAME            the program on the terminal, its main() generated;
#   NAME-snapshot   the snapshot tool for NAME alone: NAME-snapshot --keys KEYS --format FORMAT,
#                   --expect FILE.screen, --trace (where the package's snapshot part is there);
# and, in a build tree for the browser (emcmake), instead of NAME and NAME-snapshot: the modules
# NAME.js (with NAME.wasm), NAME.traced.js and NAME.single.js, and NAME.html, the program's
# self-contained page, all in TEXTSCREEN_SITE_DIR (site/ of the build tree unless set).
#
# The same file serves this tree and the installed package: the templates are found under the
# folder the global property TEXTSCREEN_FILES names, in the tree's own layout.

function(_textscreen_file out relative)
    get_property(root GLOBAL PROPERTY TEXTSCREEN_FILES)
    set(${out} ${root}/${relative} PARENT_SCOPE)
endfunction()

# An executable NAME from a host's main template, linked with the host's firmware.
function(_textscreen_host_executable name template firmware)
    _textscreen_file(template_path ${template})
    configure_file(${template_path} ${CMAKE_CURRENT_BINARY_DIR}/${name}_main.cpp @ONLY)
    add_executable(${name} ${CMAKE_CURRENT_BINARY_DIR}/${name}_main.cpp)
    target_link_libraries(${name} PRIVATE ${name}_program ${firmware})
endfunction()

# The files a reader of the program is shown: each source and the header of the same name beside
# it, then those of the libraries of this tree it links (the grid-drawing routines), in order.
function(_textscreen_shown_sources out sources links)
    set(shown)
    foreach(source IN LISTS sources)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        list(APPEND shown ${path})
    endforeach()
    foreach(link IN LISTS links)
        if(NOT TARGET ${link})
            continue()
        endif()
        get_target_property(imported ${link} IMPORTED)
        get_target_property(type ${link} TYPE)
        if(imported OR NOT type STREQUAL "STATIC_LIBRARY")
            continue()
        endif()
        get_target_property(dir ${link} SOURCE_DIR)
        get_target_property(link_sources ${link} SOURCES)
        foreach(source IN LISTS link_sources)
            get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
            list(APPEND shown ${path})
        endforeach()
    endforeach()
    set(with_headers)
    foreach(path IN LISTS shown)
        get_filename_component(dir ${path} DIRECTORY)
        get_filename_component(stem ${path} NAME_WE)
        list(APPEND with_headers ${path})
        if(path MATCHES "\\.cpp$" AND EXISTS ${dir}/${stem}.hpp)
            list(APPEND with_headers ${dir}/${stem}.hpp)
        endif()
    endforeach()
    list(REMOVE_DUPLICATES with_headers)
    set(${out} ${with_headers} PARENT_SCOPE)
endfunction()

# The syntax highlighter of the source view, once for the site: from the npm packages of the
# committed lock file (web/node_modules of the library's checkout, made by npm ci), copied into
# the site, never fetched from elsewhere.
function(_textscreen_highlighter page_dir)
    if(TARGET textscreen_highlighter)
        return()
    endif()
    if(NOT EXISTS ${page_dir}/node_modules/highlight.js)
        message(FATAL_ERROR "The page's source view takes its highlighter from ${page_dir}/"
            "node_modules: run npm ci in ${page_dir} first")
    endif()
    add_custom_command(OUTPUT ${TEXTSCREEN_SITE_DIR}/highlighter.js
        COMMAND ${TEXTSCREEN_NODE} ${page_dir}/bundle_highlighter.mjs
            ${TEXTSCREEN_SITE_DIR}/highlighter.js ${page_dir}/node_modules
        DEPENDS ${page_dir}/bundle_highlighter.mjs ${page_dir}/minify.mjs ${page_dir}/package-lock.json
        COMMENT "The source view's highlighter")
    add_custom_target(textscreen_highlighter DEPENDS ${TEXTSCREEN_SITE_DIR}/highlighter.js)
endfunction()

# The program for the browser: its three modules, its self-contained page and its sources.
function(_textscreen_web_program name sources links)
    if(NOT TARGET textscreen::web_run)
        message(FATAL_ERROR "textscreen_add_program(${name}): this textscreen has no web part; "
            "build the page against a checkout of the library (-DTEXTSCREEN_SOURCE_DIR=...)")
    endif()
    if(NOT TEXTSCREEN_SITE_DIR)
        set(TEXTSCREEN_SITE_DIR ${CMAKE_BINARY_DIR}/site)
    endif()
    _textscreen_file(template_path textscreen/web/web_main.cpp.in)
    configure_file(${template_path} ${CMAKE_CURRENT_BINARY_DIR}/${name}_web_main.cpp @ONLY)
    # NAME.js (and .wasm), NAME.traced.js with the trace shown, NAME.single.js all in one, and
    # NAME.traced.single.js, the traced one all in one for the self-contained page's source view.
    foreach(kind IN ITEMS module traced single traced_single)
        set(target ${name}_${kind})
        add_executable(${target} ${CMAKE_CURRENT_BINARY_DIR}/${name}_web_main.cpp)
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TEXTSCREEN_SITE_DIR})
    endforeach()
    target_link_libraries(${name}_module PRIVATE ${name}_program textscreen::web_run)
    target_link_libraries(${name}_traced PRIVATE ${name}_program textscreen::web_run_traced)
    target_link_libraries(${name}_single PRIVATE ${name}_program textscreen::web_run)
    target_link_libraries(${name}_traced_single PRIVATE ${name}_program textscreen::web_run_traced)
    target_link_options(${name}_traced_single PRIVATE -sEXPORT_NAME=textscreen_${name}_traced
        -sSINGLE_FILE=1)
    set_target_properties(${name}_traced_single PROPERTIES OUTPUT_NAME ${name}.traced.single)
    target_link_options(${name}_module PRIVATE -sEXPORT_NAME=textscreen_${name})
    target_link_options(${name}_traced PRIVATE -sEXPORT_NAME=textscreen_${name}_traced)
    target_link_options(${name}_single PRIVATE -sEXPORT_NAME=textscreen_${name} -sSINGLE_FILE=1)
    set_target_properties(${name}_module PROPERTIES OUTPUT_NAME ${name})
    set_target_properties(${name}_traced PROPERTIES OUTPUT_NAME ${name}.traced)
    set_target_properties(${name}_single PROPERTIES OUTPUT_NAME ${name}.single)
    # NAME.html: the page's script and style and NAME.single.js in one file.
    _textscreen_file(page_dir web)
    # NAME.source.js: the program's sources for the page's source view, loaded when it opens.
    _textscreen_shown_sources(shown "${sources}" "${links}")
    add_custom_command(OUTPUT ${TEXTSCREEN_SITE_DIR}/${name}.source.js
        COMMAND ${TEXTSCREEN_NODE} ${page_dir}/embed_sources.mjs
            ${TEXTSCREEN_SITE_DIR}/${name}.source.js ${name} ${shown}
        DEPENDS ${page_dir}/embed_sources.mjs ${shown}
        COMMENT "The sources of ${name} for the page")
    add_custom_command(OUTPUT ${TEXTSCREEN_SITE_DIR}/${name}.html
        COMMAND ${CMAKE_COMMAND} -DNAME=${name} -DSOURCE=${page_dir} -DSITE=${TEXTSCREEN_SITE_DIR}
            -P ${page_dir}/single_page.cmake
        DEPENDS ${name}_single ${page_dir}/single_page.cmake ${page_dir}/single.html
            ${page_dir}/screen.js ${page_dir}/pc_keyboard.js ${page_dir}/style.css
            ${page_dir}/favicon.svg ${TEXTSCREEN_SITE_DIR}/${name}.source.js ${name}_traced_single
            ${page_dir}/lesson_link.js ${page_dir}/source_view.js ${page_dir}/stepper.js
            ${page_dir}/study.css ${TEXTSCREEN_PAGE_PROGRAM_LIST}
            ${TEXTSCREEN_SITE_DIR}/highlighter.js ${TEXTSCREEN_SITE_DIR}/picture_size.js
        COMMENT "Self-contained page ${name}.html")
    add_custom_target(${name}_page ALL DEPENDS ${TEXTSCREEN_SITE_DIR}/${name}.html)
    _textscreen_highlighter(${page_dir})
    add_dependencies(${name}_page textscreen_highlighter)
endfunction()

# textscreen_program_name_fault(NAME OUT): OUT is why NAME cannot name a program, empty where it
# can. The name is the namespace of the program's run() and the executable's name: a lower-case
# C++ identifier (never two _ together, which C++ keeps for itself) that is no keyword and no
# namespace the library or its tools take. ./run new asks the same of a new program's name,
# running this file as a script, which prints the reason, if any:
#   cmake -DTEXTSCREEN_PROGRAM_NAME=NAME -P textscreen_program.cmake
function(textscreen_program_name_fault name out)
    set(keywords alignas alignof and and_eq asm auto bitand bitor bool break case catch char
        char8_t char16_t char32_t class compl concept const consteval constexpr constinit
        const_cast continue co_await co_return co_yield decltype default delete do double
        dynamic_cast else enum explicit export extern false float for friend goto if inline int
        long mutable namespace new noexcept not not_eq nullptr operator or or_eq private
        protected public register reinterpret_cast requires return short signed sizeof static
        static_assert static_cast struct switch template this thread_local throw true try typedef
        typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq)
    set(taken std textscreen snapshot main program_list)
    list(FIND keywords "${name}" keyword)
    list(FIND taken "${name}" taken_at)
    set(why "")
    if(NOT name MATCHES "^[a-z][a-z0-9_]*$" OR name MATCHES "__")
        string(CONCAT why "'${name}' is not a lower-case C++ identifier (a to z, digits and _, "
            "a letter first, never two _ together)")
    elseif(keyword GREATER_EQUAL 0)
        set(why "'${name}' is a C++ keyword")
    elseif(taken_at GREATER_EQUAL 0)
        set(why "'${name}' is taken: the library or its tools use that namespace")
    endif()
    set(${out} "${why}" PARENT_SCOPE)
endfunction()

function(textscreen_add_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    textscreen_program_name_fault("${name}" why)
    if(why)
        message(FATAL_ERROR "textscreen_add_program(${name}): ${why}")
    endif()
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "textscreen_add_program(${name}): no SOURCES")
    endif()
    # NAME.cpp, where it is among the sources, is compiled with a check after it that it declares
    # void NAME::run(): without it the build stops there with an error that names the function.
    set(sources "")
    foreach(source IN LISTS ARG_SOURCES)
        cmake_path(GET source FILENAME file_name)
        if(file_name STREQUAL "${name}.cpp")
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
            set(source_path ${source})
            _textscreen_file(template_path cmake/program_check.cpp.in)
            set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_checked.cpp)
            configure_file(${template_path} ${source} @ONLY)
        endif()
        list(APPEND sources ${source})
    endforeach()
    add_library(${name}_program STATIC ${sources})
    target_include_directories(${name}_program PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name}_program PUBLIC textscreen::textscreen ${ARG_LINKS})
    set_property(GLOBAL APPEND PROPERTY TEXTSCREEN_PROGRAMS ${name})

    # One branch a host: its main template and its firmware.
    if(EMSCRIPTEN)
        _textscreen_web_program(${name} "${ARG_SOURCES}" "${ARG_LINKS}")
        return()
    elseif(WIN32)
        # NAME.exe for the Windows console.
        _textscreen_host_executable(${name} textscreen/console/console_main.cpp.in
            textscreen::console)
        return()
    else()
        _textscreen_host_executable(${name} textscreen/terminal/terminal_main.cpp.in
            textscreen::terminal)
    endif()

    # Where the snapshot part is there (it needs libpng): NAME_sources, its sources for the
    # snapshot tools' HTML page (linked into NAME-snapshot and the tree's snapshot tool), and
    # NAME-snapshot.
    if(TARGET textscreen::snapshot)
        _textscreen_shown_sources(shown "${ARG_SOURCES}" "${ARG_LINKS}")
        _textscreen_file(embed_script tools/snapshot/embed_sources.cmake)
        set(embedded ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.cpp)
        # The files as one argument, '|' between them (a command splits a list at each ';').
        list(JOIN shown "|" files)
        add_custom_command(OUTPUT ${embedded}
            COMMAND ${CMAKE_COMMAND} -DOUT=${embedded} -DNAME=${name} "-DFILES=${files}"
                -P ${embed_script}
            DEPENDS ${embed_script} ${shown}
            COMMENT "The sources of ${name} for the snapshot's page" VERBATIM)
        add_library(${name}_sources OBJECT ${embedded})
        target_link_libraries(${name}_sources PRIVATE textscreen::snapshot)

        # NAME-snapshot, with those sources.
        _textscreen_file(template_path tools/snapshot/snapshot_main.cpp.in)
        configure_file(${template_path} ${CMAKE_CURRENT_BINARY_DIR}/${name}_snapshot_main.cpp
            @ONLY)
        add_executable(${name}-snapshot ${CMAKE_CURRENT_BINARY_DIR}/${name}_snapshot_main.cpp)
        target_link_libraries(${name}-snapshot PRIVATE ${name}_program ${name}_sources
            textscreen::snapshot)
    endif()
endfunction()

# textscreen_add_screen_test(NAME KEYS "a <F1> ..." SCREEN file.screen [TEST test-name]
#                            [TIMEOUT seconds])
#
# A check of NAME as a ctest: NAME-snapshot runs it with the keys and compares its screen (and
# the exit status and the beeps, where the file gives them) with the file, which
# NAME-snapshot --keys "..." --format screen writes. A teacher's folder of expected screens
# grades a class's programs with ctest. The test is named NAME.FILE unless TEST names it; a run
# that has not ended within TIMEOUT seconds (5 unless given) fails as ctest's time-out. A macro,
# so that its enable_testing() is the calling folder's: a function's would end with the function
# and ctest would find no tests.
macro(textscreen_add_screen_test)
    enable_testing()
    _textscreen_add_screen_test(${ARGN})
endmacro()

function(_textscreen_add_screen_test name)
    cmake_parse_arguments(ARG "" "KEYS;SCREEN;TEST;TIMEOUT" "" ${ARGN})
    if(NOT ARG_SCREEN)
        message(FATAL_ERROR "textscreen_add_screen_test(${name}): no SCREEN file")
    endif()
    if(NOT TARGET ${name}-snapshot)
        message(FATAL_ERROR "textscreen_add_screen_test(${name}): no ${name}-snapshot; "
            "textscreen_add_program(${name} ...) comes first, with the package's snapshot part")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 5)
    endif()
    cmake_path(ABSOLUTE_PATH ARG_SCREEN BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT ARG_TEST)
        cmake_path(GET ARG_SCREEN STEM stem)
        set(ARG_TEST ${name}.${stem})
    endif()
    add_test(NAME ${ARG_TEST}
        COMMAND ${name}-snapshot "--keys=${ARG_KEYS}" --expect ${ARG_SCREEN})
    set_tests_properties(${ARG_TEST} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# Run as a script (cmake -DTEXTSCREEN_PROGRAM_NAME=NAME -P ...): the reason NAME is refused.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED TEXTSCREEN_PROGRAM_NAME)
    textscreen_program_name_fault("${TEXTSCREEN_PROGRAM_NAME}" why)
    if(why)
        message("${why}")
    endif()
endif()
