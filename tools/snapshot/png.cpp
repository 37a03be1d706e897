/*
 * Encodes a picture of palette indices as an in-memory PNG through libpng's simplified API,
 * calling it once to learn the size and again to write, with libpng's message passed on when
 * either call fails.
 */
#include "png.hpp"

#include <png.h>

#include <array>
#include <cstring>

#include "textscreen/vga_palette.hpp"

namespace snapshot {

using textscreen::picture_height;
using textscreen::picture_width;
using textscreen::vga_palette;

std::optional<std::string> encode_png(const textscreen::Picture& picture, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = picture_width;
    image.height = picture_height;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = vga_palette.size();
    // Three bytes per colour in the order red, green, blue, as the format above declares; the room
    // is for 16 entries, so the palette must not grow beyond that.
    std::array<png_byte, 3 * 16> colormap;
    for (std::size_t i = 0; i < vga_palette.size(); ++i) {
        colormap[3 * i] = vga_palette[i].red;
        colormap[3 * i + 1] = vga_palette[i].green;
        colormap[3 * i + 2] = vga_palette[i].blue;
    }
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, picture.pixels.data(), picture_width,
                                         colormap.data())) {
        if (error) *error = std::string("libpng: ") + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.pixels.data(),
                                   picture_width, colormap.data())) {
        if (error) *error = std::string("libpng: ") + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    // Trims the string to the byte count that the second call stored in size.
    out.resize(size);
    return out;
}

}  // namespace snapshot
