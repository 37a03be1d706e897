#!/bin/sh
# The compiler of a program's own sources (textscreen_add_program's launcher):
#   sh compile_hints.sh COMPILER ARGUMENT...
# runs the compiler as it is, and where it stops at a name of the library that nothing declared
# (a missing #include), adds a note under the first such error of each name, at the same file and
# line, naming the header that declares it. The compiler's status is the status.
errors=$(mktemp 2>/dev/null) || exec "$@"
"$@" 2>"$errors"
status=$?
if [ "$status" -eq 0 ]; then
    cat "$errors" >&2
    rm -f "$errors"
    exit 0
fi
awk '
BEGIN {
    split("textscreen set_text_mode cursor_hidden cursor_normal set_cursor write_cell " \
          "write_space write_string read_key teletype beep new_line adapt_attribute " \
          "set_mono_display identify_display exit_program current_attribute display_info " \
          "DisplayInfo KeyCode scan_code character_code monochrome_rendition tick_count delay " \
          "screen_rows screen_columns", names, " ")
    for (i in names) header[names[i]] = "textscreen.hpp"
    header["draw_text"] = header["store_attribute"] = "drawing.hpp"
    header["cp437"] = header["repeated"] = header["Cp437Text"] = "cp437.hpp"
    header["keys"] = "keys.hpp"
    split("draw_blue_bars draw_course_banner wide_frame draw_boxed_title_and_menu MenuItem",
          names, " ")
    for (i in names) header[names[i]] = "course_pieces.hpp"
    header["firmware"] = "firmware.hpp"
}
{ print }
# file:line:column: error: ‘name’ was not declared in this scope (the quotes as the locale has
# them)
match($0, /: error: (‘|\047)[A-Za-z_][A-Za-z_0-9]*(’|\047) (was not declared|has not been declared|is not a namespace-name|does not name a type)/) {
    where = substr($0, 1, RSTART - 1)
    name = substr($0, RSTART + 9)
    sub(/^(‘|\047)/, "", name)
    sub(/(’|\047).*$/, "", name)
    if ((name in header) && !(name in told)) {
        told[name] = 1
        h = "textscreen/" header[name]
        printf "%s: note: \047%s\047 is the library\047s, declared in \"%s\": #include \"%s\" at the top of the file (docs/library.md says which header holds what)\n", where, name, h, h
    }
}' "$errors" >&2
rm -f "$errors"
exit "$status"
