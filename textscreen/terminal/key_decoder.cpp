#include "terminal/key_decoder.hpp"

namespace textscreen::terminal {

void KeyDecoder::feed(std::string_view bytes, std::vector<KeyCode>& keys) {
    keys_ = &keys;
    for (char c : bytes)
        tokenizer_.feed(static_cast<std::uint8_t>(c), *this);
    keys_ = nullptr;
}

void KeyDecoder::timeout(std::vector<KeyCode>& keys) {
    keys_ = &keys;
    tokenizer_.timeout(*this);
    keys_ = nullptr;
}

void KeyDecoder::token(const Token& token) {
    if (!read_reply(token, replies_)) meaning_.read(token, *keys_);
}

}  // namespace textscreen::terminal
