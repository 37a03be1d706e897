// key_recorder FILE: records the bytes that the terminal sends for keys, in raw mode, until a
// plain q (which is not recorded). FILE.ready appears once the terminal is in raw mode; FILE
// itself appears, whole, when the recording ends. The real-terminal tests run it in the terminal
// before and after a program, to see that the terminal sends the same bytes for the same keys.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: key_recorder FILE\n");
        return 2;
    }
    const std::string file = argv[1];
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        std::perror("key_recorder: tcgetattr");
        return 1;
    }
    termios raw = saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    std::ofstream(file + ".ready").put('\n');

    std::string bytes;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != 'q')
        bytes += c;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);

    const std::string part = file + ".part";
    std::ofstream(part, std::ios::binary) << bytes;
    std::rename(part.c_str(), file.c_str());
    return 0;
}
