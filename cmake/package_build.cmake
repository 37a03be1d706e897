# The package alone (TEXTMODE_LIBRARY_ONLY), built once to be installed: the standard headers
# that most of its parts include are read once, into a precompiled header that every part's
# translation unit starts from, rather than once a part.
set(textmode_shared_headers <algorithm> <array> <cerrno> <chrono> <cstddef> <cstdint> <cstdio>
    <cstdlib> <cstring> <deque> <functional> <optional> <span> <string> <string_view> <utility>
    <vector>)

# The targets of a folder and of the folders under it.
function(textmode_targets_under folder out_var)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subfolders)
        textmode_targets_under(${sub} sub_targets)
        list(APPEND targets ${sub_targets})
    endforeach()
    set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

textmode_targets_under(${PROJECT_SOURCE_DIR} targets)
set(header_owner "")
foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
    endif()
    if(NOT header_owner)
        target_precompile_headers(${target} PRIVATE ${textmode_shared_headers})
        set(header_owner ${target})
    else()
        target_precompile_headers(${target} REUSE_FROM ${header_owner})
    endif()
endforeach()
