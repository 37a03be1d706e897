// The PC key codes of the characters below 0x80 as a US keyboard types them.
#pragma once

#include <array>

#include "textscreen/textscreen.hpp"

namespace textscreen {

// The key of each byte below 0x80 on a US keyboard: shifted symbols share their key's scan code,
// control bytes carry the scan code of the letter typed with Ctrl. BS and DEL are both the
// BackSpace key; TAB, LF, CR are Tab, Ctrl+Enter and Enter. ESC is decided by what follows it.
extern const std::array<KeyCode, 128> ascii_keys;

}  // namespace textscreen
