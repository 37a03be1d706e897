# Writes OUT, the C++ file that holds a program's sources for the snapshot tool's HTML page
# (program_sources.hpp), each file in a raw string literal. Run by the build:
#   cmake -DOUT=FILE -DNAME=PROGRAM -DFILES=a.cpp|a.hpp -P embed_sources.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" FILES "${FILES}")
set(delimiter "program_text")
set(entries "")
foreach(path IN LISTS FILES)
    file(READ ${path} text)
    string(FIND "${text}" ")${delimiter}\"" bad)
    if(NOT bad EQUAL -1)
        message(FATAL_ERROR "${path} holds )${delimiter}\", which would end its literal")
    endif()
    get_filename_component(file ${path} NAME)
    string(APPEND entries "    {\"${file}\", R\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()
file(WRITE ${OUT}.new "// The sources of ${NAME}, made by the build: do not edit.
#include \"program_sources.hpp\"

namespace {

constexpr snapshot::SourceFile files[] = {
${entries}};

const snapshot::SourceRegistration registration{\"${NAME}\", files};

}  // namespace
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
