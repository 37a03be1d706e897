# Makes SITE/NAME.html, the self-contained page of one program: the screen's script and style and
# the program's single-file module (its WebAssembly inlined) in one HTML file, for file:// or any
# static host. Run by the build: cmake -DNAME= -DSOURCE= -DSITE= -P single_page.cmake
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
read_script(${SOURCE}/screen.js screen)
# The picture's size, which the build writes before any module (textscreen/web/CMakeLists.txt).
read_script(${SITE}/picture_size.js picture_size)
read_script(${SOURCE}/pc_keyboard.js keyboard)
read_script(${SITE}/${NAME}.single.js module)
# The source view, the stepper and the lesson's link with the program's sources, the highlighter
# and the traced module, all inlined: the page makes no request.
set(study "")
foreach(part ${SITE}/highlighter.js ${SITE}/${NAME}.source.js ${SITE}/${NAME}.traced.single.js
        ${SOURCE}/source_view.js ${SOURCE}/stepper.js ${SOURCE}/lesson_link.js)
    read_script(${part} text)
    string(APPEND study "<script>\n${text}\n</script>\n")
endforeach()
file(READ ${SOURCE}/study.css study_style)
# What each program shows (programs.js, made from programs.txt), where the site has the list; a
# program built outside this tree has none, and its page shows its name alone.
set(programs "")
if(EXISTS ${SITE}/programs.js)
    read_script(${SITE}/programs.js programs)
endif()
# The icon inlined as a data: address (its text has no '#' or '"', which would end it early).
file(READ ${SOURCE}/favicon.svg icon)
string(STRIP "${icon}" icon)
string(REPLACE "<" "%3C" icon "${icon}")
string(REPLACE ">" "%3E" icon "${icon}")
# The program's name first: the texts put in after it are left as they are.
string(REPLACE "@NAME@" "${NAME}" page "${page}")
# Then each part at its @PART@, in this order.
foreach(part programs picture_size icon style keyboard screen module study_style study)
    string(TOUPPER ${part} placeholder)
    string(REPLACE "@${placeholder}@" "${${part}}" page "${page}")
endforeach()
file(WRITE ${SITE}/${NAME}.html "${page}")
