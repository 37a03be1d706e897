// The command line of the snapshot tool:
//   snapshot PROGRAM [--keys KEYS] [--format text|ansi|html|png|screen|cast|apng] [--out FILE]
//                    [--font FILE] [--trace[=full|summary|json]] [--trace-out FILE] [--calls N]
//                    [--expect FILE.screen]
// The PNG is drawn with the built-in font, or with FILE's glyphs (the .hex form). The picture goes
// to FILE, or to `out`; the trace of the run, as it is made, to its file, or to `err`, and the
// account of the run to `err`. Files are written only where they are regular files reached
// without a symbolic link. --expect writes no picture: the run's screen checked against the screen
// file, what differs to `out`. Returns the exit status: 0 done (with --expect: the screen is the
// file's); 1 an output could not be opened or written (one line says which), or with --expect the
// screen differs; 2 a bad command line, font or screen file, --out and --trace-out naming one
// file, or a trace too long for the HTML page (nothing written).
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace snapshot {

int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                bool out_is_terminal = false);

// The same for NAME-snapshot, the tool of one program of the table: its command line without the
// program's name (NAME-snapshot [--keys KEYS] ...), its help and its messages of NAME alone.
int run_program_command(std::string_view program, const std::vector<std::string>& args,
                        std::ostream& out, std::ostream& err, bool out_is_terminal = false);

}  // namespace snapshot
