// Recordings of a run, frame by frame on the virtual clock (FrameSink in snapshot.hpp says what a
// frame is and when it is shown):
// - the cast: an asciicast v2 file, its header line and then one output event per frame,
//   [seconds, "o", data], written as the run goes; the data is what the terminal's renderer
//   writes for that frame in truecolour, the whole 80x25 screen first and then the cells that
//   changed, so that a player shows what the terminal showed;
// - the animated PNG: each frame the VGA's picture (blinking cells and the cursor in their
//   visible phase, as the PNG shows them), shown until the next frame's virtual time (the last
//   until the end of the run), played once so that it stays on the screen where the run ended. A
//   frame with the same picture as the one before adds its time to it, and one that the next
//   replaces at the same virtual time is never seen and left out (the first frame always stays). At
//   most max_animated_frames.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/bitmap_font.hpp"
#include "snapshot.hpp"
#include "terminal/renderer.hpp"
#include "textscreen/result.hpp"

namespace snapshot {

// Writes bytes on, or says why they could not be written.
using Emit = std::function<textscreen::Result<void>(std::string_view)>;

class CastRecording : public FrameSink {
  public:
    // The header goes out at once, titled with the program's name.
    CastRecording(std::string_view title, Emit emit);
    void frame(const textscreen::VideoMemory& video, std::uint64_t at_us) override;
    // The errno of the first write that failed (nothing is written after it), or 0.
    int error() const { return error_; }

  private:
    void write(std::string_view bytes);
    Emit emit_;
    textscreen::terminal::Renderer renderer_{textscreen::terminal::ColourMode::truecolor};
    int error_ = 0;
};

// "12.345678": a time on the virtual clock in seconds, to the microsecond.
std::string cast_seconds(std::uint64_t us);

inline constexpr std::size_t max_animated_frames = 2'000;
struct TooManyFrames {};

class AnimatedRecording : public FrameSink {
  public:
    explicit AnimatedRecording(const textscreen::picture::BitmapFont& font,
                               std::size_t most_frames = max_animated_frames)
        : font_(font), most_frames_(most_frames) {}
    // Throws TooManyFrames where the picture would need more than `most_frames`.
    void frame(const textscreen::VideoMemory& video, std::uint64_t at_us) override;
    // The file, once the run is over; nullopt with `error` where libpng failed.
    std::optional<std::string> finish(std::string* error);

  private:
    struct Pending {
        textscreen::VideoMemory video;
        std::uint64_t at_ms;
    };
    // The pending frame drawn and encoded, shown for `ms`.
    bool encode(const Pending& p, std::uint64_t ms);

    const textscreen::picture::BitmapFont& font_;
    std::size_t most_frames_;
    std::optional<Pending> pending_;
    std::uint64_t last_at_ms_ = 0;
    bool first_kept_ = false;          // the pending frame is the first, kept whatever its time
    std::vector<std::string> frames_;  // each frame's PNG
    std::vector<std::uint32_t> delays_ms_;
    std::string error_;
};

}  // namespace snapshot
