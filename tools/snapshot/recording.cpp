#include "recording.hpp"

#include <cerrno>
#include <cstdio>

#include "picture/picture.hpp"
#include "png.hpp"
#include "trace/trace_text.hpp"

namespace snapshot {

namespace {

// Whether two screens make the same picture: the same cells, and the cursor drawn at the same
// cell or on neither.
bool same_picture(const textscreen::VideoMemory& a, const textscreen::VideoMemory& b) {
    if (a.cells != b.cells || a.cursor_shown() != b.cursor_shown()) return false;
    return !a.cursor_shown() ||
           (a.cursor.row == b.cursor.row && a.cursor.column == b.cursor.column);
}

}  // namespace

std::string cast_seconds(std::uint64_t us) {
    char b[32];
    std::snprintf(b, sizeof b, "%llu.%06llu", static_cast<unsigned long long>(us / 1'000'000),
                  static_cast<unsigned long long>(us % 1'000'000));
    return b;
}

CastRecording::CastRecording(std::string_view title, Emit emit) : emit_(std::move(emit)) {
    // The renderer paints for a terminal of exactly 80x25, the player's.
    renderer_.set_terminal_size(textscreen::screen_rows, textscreen::screen_columns);
    write("{\"version\": 2, \"width\": " + std::to_string(textscreen::screen_columns) +
          ", \"height\": " + std::to_string(textscreen::screen_rows) +
          ", \"title\": " + textscreen::trace::json_string(title) + "}\n");
}

void CastRecording::frame(const textscreen::VideoMemory& video, std::uint64_t at_us) {
    std::string data;
    renderer_.frame(video, data);
    write("[" + cast_seconds(at_us) + ", \"o\", " + textscreen::trace::json_string(data) + "]\n");
}

void CastRecording::write(std::string_view bytes) {
    if (error_ != 0) return;
    if (textscreen::Result<void> written = emit_(bytes); !written) {
        error_ = written.error().code != 0 ? written.error().code : EIO;
    }
}

void AnimatedRecording::frame(const textscreen::VideoMemory& video, std::uint64_t at_us) {
    std::uint64_t at_ms = at_us / 1000;
    last_at_ms_ = at_ms;
    if (pending_) {
        if (same_picture(pending_->video, video)) return;
        if (at_ms == pending_->at_ms && !first_kept_) {
            pending_->video = video;
            return;
        }
        if (frames_.size() + 1 >= most_frames_) throw TooManyFrames{};
        if (!encode(*pending_, at_ms - pending_->at_ms)) return;
        first_kept_ = false;
    } else {
        first_kept_ = true;
    }
    pending_ = Pending{video, at_ms};
}

bool AnimatedRecording::encode(const Pending& p, std::uint64_t ms) {
    if (!error_.empty()) return false;
    std::optional<std::string> png =
        encode_png(textscreen::picture::draw_picture(p.video, font_), &error_);
    if (!png) return false;
    frames_.push_back(std::move(*png));
    delays_ms_.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, UINT32_MAX)));
    return true;
}

std::optional<std::string> AnimatedRecording::finish(std::string* error) {
    // The last frame lasts to the last frame's time (the end of the run, where it stopped in a
    // wait), and stays shown once the animation has played.
    if (pending_ && encode(*pending_, last_at_ms_ - pending_->at_ms)) pending_.reset();
    if (!error_.empty()) {
        if (error) *error = error_;
        return std::nullopt;
    }
    return encode_animated_png(frames_, delays_ms_, error);
}

}  // namespace snapshot
