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

# textscreen_sources_of(TARGET OUT): the sources of TARGET, each by its absolute path.
function(textscreen_sources_of target out)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(paths)
    foreach(source IN LISTS sources)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
        list(APPEND paths ${path})
    endforeach()
    set(${out} ${paths} PARENT_SCOPE)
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
        textscreen_sources_of(${link} link_sources)
        list(APPEND shown ${link_sources})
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

# The page's npm packages are those of the committed lock file, put into web/node_modules of the
# library's checkout by npm ci: where PACKAGE is not there, the configure stops with the one
# command that puts it there.
function(_textscreen_require_npm_package page_dir package what)
    if(NOT EXISTS ${page_dir}/node_modules/${package})
        message(FATAL_ERROR "${what} from the npm packages of the library's checkout, "
            "${page_dir}/node_modules, which has no ${package}: cd ${page_dir} && npm ci")
    endif()
endfunction()

# The syntax highlighter of the source view, once for the site: from the npm packages of the
# committed lock file (web/node_modules of the library's checkout, made by npm ci), copied into
# the site, never fetched from elsewhere.
function(_textscreen_highlighter page_dir)
    if(TARGET textscreen_highlighter)
        return()
    endif()
    _textscreen_require_npm_package(${page_dir} highlight.js
        "The page's source view takes its highlighter")
    add_custom_command(OUTPUT ${TEXTSCREEN_SITE_DIR}/highlighter.js
        COMMAND ${TEXTSCREEN_NODE} ${page_dir}/bundle_highlighter.mjs
            ${TEXTSCREEN_SITE_DIR}/highlighter.js ${page_dir}/node_modules
        DEPENDS ${page_dir}/bundle_highlighter.mjs ${page_dir}/minify.mjs ${page_dir}/package-lock.json
        COMMENT "The source view's highlighter")
    add_custom_target(textscreen_highlighter DEPENDS ${TEXTSCREEN_SITE_DIR}/highlighter.js)
endfunction()

# The self-contained pages' script, once for the site: the page's modules bundled into one
# (web/bundle_page.mjs, esbuild-wasm from the same npm packages), outside the site, since only the
# pages inline it.
function(_textscreen_page_bundle page_dir)
    if(TARGET textscreen_page_bundle)
        return()
    endif()
    _textscreen_require_npm_package(${page_dir} esbuild-wasm
        "The self-contained pages are bundled by esbuild-wasm")
    file(GLOB page_modules CONFIGURE_DEPENDS ${page_dir}/*.js)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/textscreen_single_page.js
        COMMAND ${TEXTSCREEN_NODE} ${page_dir}/bundle_page.mjs
            ${CMAKE_BINARY_DIR}/textscreen_single_page.js ${TEXTSCREEN_SITE_DIR}
            ${page_dir}/node_modules
        DEPENDS ${page_modules} ${page_dir}/bundle_page.mjs ${page_dir}/minify.mjs
            ${page_dir}/package-lock.json ${TEXTSCREEN_PAGE_PROGRAM_LIST}
            ${TEXTSCREEN_SITE_DIR}/picture_size.js
        COMMENT "The self-contained pages' script")
    add_custom_target(textscreen_page_bundle
        DEPENDS ${CMAKE_BINARY_DIR}/textscreen_single_page.js)
    add_dependencies(textscreen_page_bundle textscreen_picture_size)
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
    # NAME.html: the page's bundled script and style and NAME.single.js in one file.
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
            -DBUNDLE=${CMAKE_BINARY_DIR}/textscreen_single_page.js -P ${page_dir}/single_page.cmake
        DEPENDS ${name}_single ${page_dir}/single_page.cmake ${page_dir}/single.html
            ${page_dir}/style.css ${page_dir}/favicon.svg ${TEXTSCREEN_SITE_DIR}/${name}.source.js
            ${name}_traced_single ${page_dir}/study.css ${CMAKE_BINARY_DIR}/textscreen_single_page.js
            ${TEXTSCREEN_SITE_DIR}/highlighter.js
        COMMENT "Self-contained page ${name}.html")
    add_custom_target(${name}_page ALL DEPENDS ${TEXTSCREEN_SITE_DIR}/${name}.html)
    _textscreen_highlighter(${page_dir})
    _textscreen_page_bundle(${page_dir})
    add_dependencies(${name}_page textscreen_highlighter textscreen_page_bundle)
endfunction()

# The rule of a program's name by its form, in program_name_rule.json beside this file, which
# the editor page takes too (web/editor/program_name.js): its pattern, its longest (max), the
# C++ keywords, the targets of every CMake project (which add_executable refuses), and the
# namespaces and targets of the library and its tools (a checkout built along with a program
# defines these targets, and every one whose name begins with taken_prefix).
# The longest name: a program's longest file name in any build is NAME_snapshot_main.cpp.o.d (the
# name and 25 more, under CMakeFiles/NAME-snapshot.dir/), far under the 255 bytes of a file name,
# and its deepest path, NAME/build/CMakeFiles/NAME-snapshot.dir/NAME_snapshot_main.cpp.o.d below
# the folder the program's folder is made in, holds the name three times: at 64 that is at most
# 250 characters, within what every tool that handles a tree of files takes (tar's 256-character
# names among them).
file(READ ${CMAKE_CURRENT_LIST_DIR}/program_name_rule.json _textscreen_name_rule)
string(JSON TEXTSCREEN_PROGRAM_NAME_PATTERN GET "${_textscreen_name_rule}" pattern)
string(JSON TEXTSCREEN_PROGRAM_NAME_MAX GET "${_textscreen_name_rule}" max)
string(JSON TEXTSCREEN_PROGRAM_NAME_TAKEN_PREFIX GET "${_textscreen_name_rule}" taken_prefix)
foreach(_textscreen_list IN ITEMS keywords cmake_targets taken)
    string(TOUPPER ${_textscreen_list} _textscreen_upper)
    set(TEXTSCREEN_PROGRAM_NAME_${_textscreen_upper} "")
    string(JSON _textscreen_count LENGTH "${_textscreen_name_rule}" ${_textscreen_list})
    math(EXPR _textscreen_last "${_textscreen_count} - 1")
    foreach(_textscreen_at RANGE ${_textscreen_last})
        string(JSON _textscreen_word GET "${_textscreen_name_rule}" ${_textscreen_list}
            ${_textscreen_at})
        list(APPEND TEXTSCREEN_PROGRAM_NAME_${_textscreen_upper} ${_textscreen_word})
    endforeach()
endforeach()

# The C++ compiler the names are tried with: the build's own, or in a script (./run new) the one
# CMake would take, CXX or the first of c++, g++, clang++ on the path; none where there is none.
function(_textscreen_name_compiler out)
    if(CMAKE_CXX_COMPILER)
        set(${out} ${CMAKE_CXX_COMPILER} PARENT_SCOPE)
        return()
    endif()
    if(NOT "$ENV{CXX}" STREQUAL "")
        separate_arguments(cxx UNIX_COMMAND "$ENV{CXX}")
        list(GET cxx 0 wanted)
        find_program(compiler NAMES ${wanted} NO_CACHE)
    else()
        find_program(compiler NAMES c++ g++ clang++ NO_CACHE)
    endif()
    set(${out} ${compiler} PARENT_SCOPE)
endfunction()

# The names of NAMES that the compiler refuses as `namespace NAME { void run(); }` after the C and
# C++ standard headers, in OUT: a name it predefines as a macro (linux, unix), or one that the C
# library defines as a macro or declares at global scope (errno, exit, select, tm ...), stops it
# there, as it would stop the program's own build. One compile tries all the names; a build tree
# keeps each answer in its cache. A compiler that cannot be run, or that fails without naming a
# namespace, refuses nothing: the build itself says what is wrong then.
function(_textscreen_names_clashing names out)
    set(clashing "")
    set(untried "")
    foreach(name IN LISTS names)
        if(NOT DEFINED CACHE{TEXTSCREEN_NAME_CLASHES_${name}})
            list(APPEND untried ${name})
        elseif(TEXTSCREEN_NAME_CLASHES_${name})
            list(APPEND clashing ${name})
        endif()
    endforeach()
    _textscreen_name_compiler(compiler)
    if(NOT untried OR NOT compiler)
        set(${out} ${clashing} PARENT_SCOPE)
        return()
    endif()
    if(CMAKE_SCRIPT_MODE_FILE)
        set(dir $ENV{TMPDIR})
        if(NOT dir)
            set(dir /tmp)
        endif()
        string(RANDOM LENGTH 12 token)
        set(dir ${dir}/textscreen_name_${token})
    else()
        set(dir ${CMAKE_BINARY_DIR}/CMakeFiles/textscreen_names)
    endif()
    set(source "")
    foreach(header IN ITEMS cassert cctype cerrno cfenv cinttypes clocale cmath csetjmp csignal
        cstdarg cstdio cstdlib cstring ctime cuchar cwchar cwctype iostream)
        string(APPEND source "#include <${header}>\n")
    endforeach()
    # The POSIX header the snapshot tool's main includes, where the system has it.
    string(APPEND source "#if __has_include(<unistd.h>)\n#include <unistd.h>\n#endif\n")
    foreach(name IN LISTS untried)
        string(APPEND source "namespace ${name} { void run(); }\n")
    endforeach()
    file(WRITE ${dir}/names.cpp "${source}")
    execute_process(COMMAND ${compiler} -std=gnu++20 -fsyntax-only -x c++ ${dir}/names.cpp
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
    if(CMAKE_SCRIPT_MODE_FILE)
        file(REMOVE_RECURSE ${dir})
    endif()
    foreach(name IN LISTS untried)
        # The compiler shows each line it stops at: the namespace of a refused name.
        set(clashes FALSE)
        if(NOT status EQUAL 0 AND errors MATCHES "namespace ${name} {")
            set(clashes TRUE)
            list(APPEND clashing ${name})
        endif()
        if(NOT CMAKE_SCRIPT_MODE_FILE)
            set(TEXTSCREEN_NAME_CLASHES_${name} ${clashes} CACHE INTERNAL
                "Whether the compiler already uses ${name}")
        endif()
    endforeach()
    set(${out} ${clashing} PARENT_SCOPE)
endfunction()

# Why the compiler's refusal of NAME refuses it as a program's name.
function(_textscreen_name_clash_reason name out)
    string(CONCAT why "'${name}' is a name the compiler or the C and C++ standard library "
        "already uses: namespace ${name} does not compile beside them")
    set(${out} "${why}" PARENT_SCOPE)
endfunction()

# The names given to textscreen_add_program in this configure, tried with the compiler all at
# once when the top folder's CMakeLists.txt is done: each refused one is an error in the words of
# textscreen_program_name_fault.
function(_textscreen_check_program_names)
    get_property(names GLOBAL PROPERTY TEXTSCREEN_NAMES_TO_TRY)
    _textscreen_names_clashing("${names}" clashing)
    foreach(name IN LISTS clashing)
        _textscreen_name_clash_reason(${name} why)
        message(SEND_ERROR "textscreen_add_program(${name}): ${why}")
    endforeach()
endfunction()

# textscreen_program_name_fault(NAME OUT): OUT is why NAME cannot name a program, empty where it
# can. The name is the namespace of the program's run(), the executable's name and the stem of
# its targets (NAME_program, NAME-snapshot ...): a lower-case C++ identifier (never two _
# together, which C++ keeps for itself) of at most TEXTSCREEN_PROGRAM_NAME_MAX characters, no
# keyword, no target CMake makes in every project, no name the library or its tools take, and no
# name the compiler or the standard library already uses. ./run new asks the same of a new
# program's name, running this file as a script, which prints the reason, if any:
#   cmake -DTEXTSCREEN_PROGRAM_NAME=NAME -P textscreen_program.cmake
function(textscreen_program_name_fault name out)
    _textscreen_program_name_form_fault("${name}" why)
    if(NOT why)
        _textscreen_names_clashing("${name}" clashing)
        if(clashing)
            _textscreen_name_clash_reason("${name}" why)
        endif()
    endif()
    set(${out} "${why}" PARENT_SCOPE)
endfunction()

# The rule but for the compiler's part: why NAME cannot name a program, by its form alone.
function(_textscreen_program_name_form_fault name out)
    string(LENGTH "${name}" length)
    list(FIND TEXTSCREEN_PROGRAM_NAME_KEYWORDS "${name}" keyword)
    list(FIND TEXTSCREEN_PROGRAM_NAME_CMAKE_TARGETS "${name}" cmake_target)
    list(FIND TEXTSCREEN_PROGRAM_NAME_TAKEN "${name}" taken_at)
    string(LENGTH "${TEXTSCREEN_PROGRAM_NAME_TAKEN_PREFIX}" prefix_length)
    string(SUBSTRING "${name}" 0 ${prefix_length} prefix)
    set(why "")
    if(NOT name MATCHES "${TEXTSCREEN_PROGRAM_NAME_PATTERN}" OR name MATCHES "__")
        string(CONCAT why "'${name}' is not a lower-case C++ identifier (a to z, digits and _, "
            "a letter first, never two _ together)")
    elseif(length GREATER TEXTSCREEN_PROGRAM_NAME_MAX)
        string(CONCAT why "'${name}' is too long: a program's name has at most "
            "${TEXTSCREEN_PROGRAM_NAME_MAX} characters (this one has ${length}), since its "
            "build's paths hold it three times")
    elseif(keyword GREATER_EQUAL 0)
        set(why "'${name}' is a C++ keyword")
    elseif(cmake_target GREATER_EQUAL 0)
        set(why "'${name}' is a target that CMake makes in every build")
    elseif(taken_at GREATER_EQUAL 0 OR prefix STREQUAL TEXTSCREEN_PROGRAM_NAME_TAKEN_PREFIX)
        set(why "'${name}' is taken: the library or its tools use that name")
    endif()
    set(${out} "${why}" PARENT_SCOPE)
endfunction()

function(textscreen_add_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    _textscreen_program_name_form_fault("${name}" why)
    if(why)
        message(FATAL_ERROR "textscreen_add_program(${name}): ${why}")
    endif()
    # The compiler's part of the rule: the names of all the programs at once, at the end.
    set_property(GLOBAL APPEND PROPERTY TEXTSCREEN_NAMES_TO_TRY ${name})
    get_property(deferred GLOBAL PROPERTY TEXTSCREEN_NAMES_DEFERRED)
    if(NOT deferred)
        set_property(GLOBAL PROPERTY TEXTSCREEN_NAMES_DEFERRED TRUE)
        cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _textscreen_check_program_names)
    endif()
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "textscreen_add_program(${name}): no SOURCES")
    endif()
    # NAME.cpp, where it is among the sources, is compiled with a check after it that it declares
    # void NAME::run(): without it the build stops there with an error that names the function,
    # at the line after the end of NAME.cpp.
    set(sources "")
    foreach(source IN LISTS ARG_SOURCES)
        cmake_path(GET source FILENAME file_name)
        if(file_name STREQUAL "${name}.cpp")
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
            set(source_path ${source})
            _textscreen_file(check_template cmake/program_check.cpp.in)
            _textscreen_file(check_script cmake/program_check.cmake)
            set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_checked.cpp)
            add_custom_command(OUTPUT ${source}
                COMMAND ${CMAKE_COMMAND} -DNAME=${name} -DSOURCE=${source_path}
                    -DTEMPLATE=${check_template} -DOUT=${source} -P ${check_script}
                DEPENDS ${source_path} ${check_template} ${check_script} VERBATIM)
        endif()
        list(APPEND sources ${source})
    endforeach()
    add_library(${name}_program STATIC ${sources})
    # Its sources are compiled through compile_hints.sh, which names the header of a name of the
    # library that a missing #include left undeclared.
    if(CMAKE_HOST_UNIX)
        _textscreen_file(hints_script cmake/compile_hints.sh)
        set_target_properties(${name}_program PROPERTIES CXX_COMPILER_LAUNCHER "sh;${hints_script}")
    endif()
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
