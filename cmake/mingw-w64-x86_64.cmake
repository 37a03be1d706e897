# The Windows build with Debian's mingw-w64 (./run windows): 64-bit console programs linked
# statically, the C++ runtime folded in, so that each .exe runs alone; stripped where optimised.
# A program's own Windows build names this file too: from a checkout (with
# -DTEXTSCREEN_SOURCE_DIR), or as installed with the library from a Windows build
# (PREFIX/lib/cmake/textscreen/), where it also finds that library.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
# Installed beside the package, its prefix is searched as well: find_package(textscreen) finds the
# Windows libraries there with no CMAKE_PREFIX_PATH.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/textscreenConfig.cmake)
    get_filename_component(_textscreen_prefix ${CMAKE_CURRENT_LIST_DIR}/../../.. ABSOLUTE)
    list(APPEND CMAKE_FIND_ROOT_PATH ${_textscreen_prefix})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
