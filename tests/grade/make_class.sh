#!/bin/sh
# make_class.sh FIXTURE DEST [COPY...]: the class of the grader's tests written into DEST, a
# folder a copy (all of them, or those named), each made of the fixture's reference
# (FIXTURE/title/reference) changed as its row says: a sed script on title.cpp, and a source of
# harm/ added to it, whose start-up code does what a hostile copy would.
set -eu
fixture=$1 dest=$2
shift 2
rows='right||
wrong_attribute|s/0x1E, title_text/0x1F, title_text/|
hangs_on_esc|s/^    exit_program(character_code(key));/    for (volatile int spin = 0;; spin = spin + 1) {\n    }/|
broken|s/exit_program(character_code(key));/exit_program(character_code(key))/|
crashes|s/^    exit_program(character_code(key));/    *static_cast<volatile int*>(nullptr) = 1;\n&/|
other_status|s/exit_program(character_code(key))/exit_program(3)/|
writes_outside||writes_outside.cpp
fills_folder||fills_folder.cpp
forks||forks.cpp
allocates||allocates.cpp
opens_socket||opens_socket.cpp'
printf '%s\n' "$rows" | while IFS='|' read -r name script harm; do
    if [ $# -gt 0 ]; then
        case " $* " in *" $name "*) ;; *) continue ;; esac
    fi
    mkdir -p "$dest/$name"
    sed "$script" "$fixture/title/reference/title.cpp" >"$dest/$name/title.cpp"
    cp "$fixture/title/reference/title_text.hpp" "$dest/$name/"
    [ -z "$harm" ] || cp "$fixture/harm/$harm" "$dest/$name/harm.cpp"
done
