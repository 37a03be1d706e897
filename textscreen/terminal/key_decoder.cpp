/*
 * Runs input bytes through the tokenizer and sorts each token as it completes: replies are
 * recorded in `replies_`, anything else goes to `meaning_`, which appends keys.
 */
#include "terminal/key_decoder.hpp"

namespace textscreen::terminal {

// Built afresh per call because it refers to the caller's `keys`; whatever must outlast a call
// stays in the decoder.
class KeyDecoder::Reader final : public TokenSink {
  public:
    Reader(KeyDecoder& decoder, std::vector<KeyCode>& keys) : decoder_(decoder), keys_(keys) {}
    void token(const Token& token) override {
        if (!read_reply(token, decoder_.replies_)) decoder_.meaning_.read(token, keys_);
    }

  private:
    KeyDecoder& decoder_;
    std::vector<KeyCode>& keys_;
};

void KeyDecoder::feed(std::string_view bytes, std::vector<KeyCode>& keys) {
    Reader reader(*this, keys);
    for (char c : bytes)
        tokenizer_.feed(static_cast<std::uint8_t>(c), reader);
}

void KeyDecoder::timeout(std::vector<KeyCode>& keys) {
    Reader reader(*this, keys);
    tokenizer_.timeout(reader);
}

}  // namespace textscreen::terminal
