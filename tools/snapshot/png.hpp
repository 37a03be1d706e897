// The VGA's picture of the screen (textscreen/picture) as a PNG file.
#pragma once

#include <optional>
#include <string>

#include "picture/picture.hpp"

namespace snapshot {

// The picture as a PNG file with the 16 colours as its palette, encoded by libpng.
std::optional<std::string> encode_png(const textscreen::Picture& picture, std::string* error);

}  // namespace snapshot
