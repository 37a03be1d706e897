/*
 * Passes terminal bytes to a decoder and decides, from times the caller supplies, when an
 * unfinished sequence has waited long enough. feed records when bytes and replies came, and
 * deadline and answer_due work from those records. No timer runs here, so the caller must call
 * wait_over once a deadline is reached.
 */
#include "terminal/timed_decoder.hpp"

#include <algorithm>

namespace textscreen::terminal {

void TimedDecoder::asked(Time now) {
    asked_at_ = now;
}

bool TimedDecoder::answer_awaited(Time now) const {
    if (!asked_at_ || decoder_.replies().device_attributes) return false;
    return now < *asked_at_ + answer_wait || (reply_seen_at_ && now < *reply_seen_at_ + reply_gap);
}

bool TimedDecoder::reply_held() const {
    return decoder_.reply_open() || (began_awaited_ && decoder_.reply_may_begin());
}

std::optional<TimedDecoder::Time> TimedDecoder::deadline() const {
    if (!decoder_.pending()) return std::nullopt;
    if (reply_held()) return last_byte_at_ + reply_gap;
    // Each byte moves the first limit later but not the second, so a slow trickle cannot hold a
    // possible key forever.
    return std::min(last_byte_at_ + esc_delay_, hold_from_ + max_hold);
}

std::optional<TimedDecoder::Time> TimedDecoder::answer_due(Time now) const {
    if (!asked_at_ || decoder_.replies().device_attributes) return std::nullopt;
    if (reply_held()) return deadline();
    Time until = *asked_at_ + answer_wait;
    // With a wait of 250 ms and a gap of 100 ms, a reply seen at 200 ms moves the end to 300 ms.
    if (reply_seen_at_) until = std::max(until, *reply_seen_at_ + reply_gap);
    if (now >= until) return std::nullopt;
    return until;
}

void TimedDecoder::settle_if_due(Time now, std::vector<KeyCode>& keys) {
    if (std::optional<Time> due = deadline(); due && now >= *due) decoder_.timeout(keys);
}

void TimedDecoder::feed(std::string_view bytes, Time now, std::vector<KeyCode>& keys) {
    // Byte by byte, so that the times apply alike however the reads split the bytes.
    for (char byte : bytes) {
        // Settled first, or this byte would join a sequence whose time had run out.
        settle_if_due(now, keys);
        bool was_pending = decoder_.pending();
        TerminalReplies before = decoder_.replies();
        decoder_.feed(std::string_view(&byte, 1), keys);
        // A reply completed by this byte is no longer open; only the changed replies show it.
        if (decoder_.reply_open() || !(decoder_.replies() == before)) reply_seen_at_ = now;
        if (!decoder_.pending()) continue;
        if (!was_pending) {
            began_awaited_ = answer_awaited(now);
            hold_from_ = now;
        }
        last_byte_at_ = now;
        if (reply_held()) hold_from_ = now;  // the bound counts from where it may be a key
    }
}

void TimedDecoder::wait_over(Time now, std::vector<KeyCode>& keys) {
    settle_if_due(now, keys);
}

void TimedDecoder::input_ended(std::vector<KeyCode>& keys) {
    decoder_.timeout(keys);
}

}  // namespace textscreen::terminal
