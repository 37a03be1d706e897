# Makes SITE/NAME.html, the self-contained page of one program: the page's modules bundled into one
# (BUNDLE), its style and the program's single-file module (its WebAssembly inlined) in one HTML
# file, for file:// or any static host. Run by the build:
#   cmake -DNAME= -DSOURCE= -DSITE= -DBUNDLE= -P single_page.cmake
cmake_minimum_required(VERSION 3.25)
# A script's text, to be inlined in a <script> element: it never holds "</script", which would
# end the element early.
function(read_script path out)
    file(READ ${path} text)
    string(FIND "${text}" "</script" bad)
    if(NOT bad EQUAL -1)
        message(FATAL_ERROR "${path} holds </script")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
file(READ ${SOURCE}/single.html page)
file(READ ${SOURCE}/style.css style)
file(READ ${SOURCE}/study.css study_style)
# The page's modules bundled into one (web/bundle_page.mjs), which runs after the classic scripts.
read_script(${BUNDLE} page_script)
read_script(${SITE}/${NAME}.single.js module)
# The highlighter, the program's sources and the traced module for the source view and the
# stepper, all inlined: the page makes no request.
set(study "")
foreach(part ${SITE}/highlighter.js ${SITE}/${NAME}.source.js ${SITE}/${NAME}.traced.single.js)
    read_script(${part} text)
    string(APPEND study "<script>\n${text}\n</script>\n")
endforeach()
# The line under the program's name: the eleven (the tree's site has their list, programs.js) speak
# the course's language; a program of one's own is told of by its own name.
set(about "${NAME} runs here as on the PC: its 80x25 colour text screen, and the keys as the PC keyboard gives them.")
if(EXISTS ${SITE}/programs.js)
    set(about "The programs speak Italian, as the course they were written for did: their screens are as the course showed them.")
endif()
# The icon inlined as a data: address (its text has no '#' or '"', which would end it early).
file(READ ${SOURCE}/favicon.svg icon)
string(STRIP "${icon}" icon)
string(REPLACE "<" "%3C" icon "${icon}")
string(REPLACE ">" "%3E" icon "${icon}")
# The program's name first: the texts put in after it are left as they are.
string(REPLACE "@NAME@" "${NAME}" page "${page}")
# Then each part at its @PART@, in this order.
foreach(part about icon style module study_style study page_script)
    string(TOUPPER ${part} placeholder)
    string(REPLACE "@${placeholder}@" "${${part}}" page "${page}")
endforeach()
file(WRITE ${SITE}/${NAME}.html "${page}")
