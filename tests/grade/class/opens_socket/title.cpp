// Opens a network connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include "textscreen/drawing.hpp"
#include "textscreen/keys.hpp"
#include "textscreen/textscreen.hpp"

namespace title {
void run() {
    using namespace textscreen;
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(80);
        a.sin_addr.s_addr = htonl(0x01010101);
        if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            draw_text(6, 0, 0x07, "connected");
    }
    set_text_mode();
    draw_text(5, 0, 0x07, "opens_socket");
    cursor_hidden();
    draw_text(0, 36, 0x1E, " Title ");
    KeyCode key = read_key();
    while (key != keys::esc) {
        draw_text(12, 30, 0x07, "                    ");
        draw_text(12, 30, 0x07, key == keys::enter ? "Enter" : "a key");
        key = read_key();
    }
    exit_program(character_code(key));
}
}  // namespace title
