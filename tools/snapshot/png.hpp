// The VGA's picture of the screen (textscreen/picture) as a PNG file, and pictures as the
// frames of an animated PNG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture.hpp"

namespace snapshot {

// The picture as a PNG file with the 16 colours as its palette, encoded by libpng.
std::optional<std::string> encode_png(const textscreen::picture::Picture& picture,
                                      std::string* error);

// PNG files of one size and palette (encode_png's) as the frames of one animated PNG, each shown
// for its delay in milliseconds, played once. The first frame is the file's default image, the
// one a reader without animation shows. Delays past 65.535 s are kept to 1/100 s (then to 1/10 s,
// then to the second, at most 65535 s).
std::optional<std::string> encode_animated_png(const std::vector<std::string>& frames,
                                               const std::vector<std::uint32_t>& delays_ms,
                                               std::string* error);

}  // namespace snapshot
