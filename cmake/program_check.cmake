# Writes OUT, NAME.cpp followed by the check that it declares void NAME::run()
# (program_check.cpp.in), the check's lines counted as those after the last line of NAME.cpp: the
# compiler's errors there name NAME.cpp and the line after its end, never this generated file.
# Run by the build whenever NAME.cpp changes:
#   cmake -DNAME=NAME -DSOURCE=NAME.cpp -DTEMPLATE=program_check.cpp.in -DOUT=FILE -P program_check.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${SOURCE} source_lines)
list(LENGTH source_lines line_count)
math(EXPR check_line "${line_count} + 1")
set(name ${NAME})
set(source_path ${SOURCE})
configure_file(${TEMPLATE} ${OUT} @ONLY)
