// The key decoder with the times its bytes come at: the Esc delay, the bound on held bytes, and
// the waits for the terminal's answer to the firmware's queries. Pure: bytes and the times they
// were read at in, keys out, and the time by which held bytes are settled if no byte comes
// (`deadline()`), for the caller to wait until and then call `wait_over`. The same bytes at the
// same times give the same keys however the reads split them.
//
// Held bytes wait for their next byte as long as the Esc delay, and in all no longer than
// `max_hold`. A reply (known by its shape, KeyDecoder::reply_open) waits up to `reply_gap` for
// each next byte however long it takes in all. While the answer to the queries is awaited (the
// first `answer_wait` after asking, and as long as replies keep coming, up to the device
// attributes that end it), bytes that begin as a reply does (ESC, ESC [, ESC P 1 $ ...) are taken
// for the reply's start and wait the same: so a lone Esc typed then counts after `reply_gap`.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.hpp"

namespace textscreen::terminal {

class TimedDecoder {
  public:
    using Clock = std::chrono::steady_clock;
    using Time = Clock::time_point;

    // The longest bytes are held however fast more come: a terminal string that never ends gives
    // the keyboard back after it.
    static constexpr std::chrono::milliseconds max_hold{250};
    // How long a reply that has begun waits for each next byte: a slow line or a loaded
    // connection never turns its tail into keys.
    static constexpr std::chrono::milliseconds reply_gap{500};
    // How long the answer to the queries is awaited before any of it has come; a terminal that
    // never answers costs this once, at the end.
    static constexpr std::chrono::milliseconds answer_wait{250};

    explicit TimedDecoder(std::chrono::milliseconds esc_delay) : esc_delay_(esc_delay) {}

    // The queries went out at `now`: their answer is awaited from then on.
    void asked(Time now);
    // Bytes read at `now`; what was held and whose deadline has passed is settled first.
    void feed(std::string_view bytes, Time now, std::vector<KeyCode>& keys);
    // No byte came up to `now`: what is held is settled if its deadline has come.
    void wait_over(Time now, std::vector<KeyCode>& keys);
    // The end of input: whatever is held is settled.
    void input_ended(std::vector<KeyCode>& keys);

    // When the bytes held are settled if no byte comes; none while nothing is held.
    std::optional<Time> deadline() const;
    // Until when the answer to the queries is still to be read at `now` (a reply that has
    // begun, or the wait for the first or the next reply); none once the device attributes have
    // come or the wait is over. The end of a program reads on until then, so that nothing of
    // the answer is left for the shell.
    std::optional<Time> answer_due(Time now) const;

    bool pending() const { return decoder_.pending(); }
    const TerminalReplies& replies() const { return decoder_.replies(); }
    void set_bs_is_ctrl_backspace(bool on) { decoder_.set_bs_is_ctrl_backspace(on); }

  private:
    bool answer_awaited(Time now) const;
    // The bytes held are, or may be, the start of a reply, and wait for it byte by byte.
    bool reply_held() const;
    void settle_if_due(Time now, std::vector<KeyCode>& keys);

    KeyDecoder decoder_;
    std::chrono::milliseconds esc_delay_;
    std::optional<Time> asked_at_;
    // When a byte of a reply last came.
    std::optional<Time> reply_seen_at_;
    // When the last byte held came, and since when the held bytes count against max_hold.
    Time last_byte_at_{};
    Time hold_from_{};
    // The bytes held began while the answer was awaited.
    bool began_awaited_ = false;
};

}  // namespace textscreen::terminal
