// The parts of the files part that are the same on every host: names and sizes as a message
// shows them.
#include <string>
#include <string_view>

#include "files/files.hpp"
#include "textscreen/utf8.hpp"

namespace textscreen::files {

std::string shown(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    auto escape = [&](unsigned char b) {
        out += "\\x";
        out += hex[b >> 4];
        out += hex[b & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        Utf8Character c = decode_utf8(text, i);
        // A length of 0 stands for a byte that starts no valid character; it is escaped like a
        // control.
        bool control =
            c.length == 0 || c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point < 0xA0);
        // Doubled so that a name holding the four characters \x1b cannot be mistaken for an
        // escaped ESC byte.
        if (text[i] == '\\') {
            out += "\\\\";
        } else if (!control) {
            out.append(text.substr(i, c.length));
        } else {
            // Escapes go byte by byte, not by code point: U+0085, stored as C2 85, comes out as
            // \xc2\x85.
            for (std::size_t k = 0; k < (c.length == 0 ? 1 : c.length); ++k)
                escape(static_cast<unsigned char>(text[i + k]));
        }
        // At least one byte is passed each time, so undecodable input cannot stall the loop.
        i += c.length == 0 ? 1 : c.length;
    }
    return out;
}

// Picks the largest unit that divides the size exactly, so nothing is rounded: 65536 gives "64
// KB", but 1536 stays "1536 bytes".
std::string size_words(std::uint64_t bytes) {
    constexpr std::uint64_t kb = 1024, mb = kb * 1024, gb = mb * 1024;
    if (bytes >= gb && bytes % gb == 0) return std::to_string(bytes / gb) + " GB";
    if (bytes >= mb && bytes % mb == 0) return std::to_string(bytes / mb) + " MB";
    if (bytes >= kb && bytes % kb == 0) return std::to_string(bytes / kb) + " KB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace textscreen::files
