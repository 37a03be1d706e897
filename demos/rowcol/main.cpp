/*
 * Starts rowcol::run through textscreen's own run_on_terminal, labelled "rowcol".
 */
#include "rowcol.hpp"
#include "terminal/terminal_firmware.hpp"

int main() {
    textscreen::run_on_terminal("rowcol", rowcol::run);
}
