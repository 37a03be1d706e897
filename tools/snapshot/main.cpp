// snapshot PROGRAM [--keys KEYS] [--format text|ansi|html|png] [--out FILE] [--font FILE]
//                  [--trace[=full|summary|json]] [--trace-out FILE]:
// one of the eleven programs run on a virtual PC with the keys given, its screen written as the
// program waits for its next key, or as it ended.
#include <unistd.h>

#include <iostream>

#include "cli.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return snapshot::run_command(args, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
}
