// The snapshot tool: its command line (cli.hpp) with the standard streams, told whether standard
// output is a terminal, where a PNG is refused.
#include <unistd.h>

#include <iostream>

#include "cli.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return snapshot::run_command(args, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
}
