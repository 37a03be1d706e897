/*
 * Turns one picture of palette indexes into a PNG through libpng, and joins such PNGs into one
 * animated PNG by rearranging their chunks. The compressed image data is never decoded again: each
 * frame is split into chunks, checked against the first frame's header, and copied out under new
 * chunk headers. The first frame supplies the signature, the header and the palette for the whole
 * file. Both encoders return nullopt on failure and write the reason only where the caller passed
 * a place for it.
 */
#include "png.hpp"

#include <png.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <string_view>

#include "textscreen/vga_palette.hpp"

using textscreen::picture::picture_height;
using textscreen::picture::picture_width;

namespace snapshot {

using textscreen::vga_palette;
using textscreen::picture::picture_height;
using textscreen::picture::picture_width;

namespace {

// A chunk of a PNG file: its type and its data.
struct Chunk {
    // Both views point into the PNG string that was parsed, so that string must outlive the chunk
    // and stay unchanged.
    std::string_view type;
    std::string_view data;
};

// The chunks of a PNG file, after its signature; empty where it is not one whole file.
std::vector<Chunk> chunks_of(std::string_view png) {
    std::vector<Chunk> chunks;
    constexpr std::size_t signature = 8;
    std::size_t at = signature;
    // Twelve bytes are the least a chunk takes: 4 of length, 4 of type and 4 of CRC around its
    // data.
    while (png.size() >= at + 12) {
        // The mask undoes the sign extension of a plain char, so a byte 0x89 reads as 137 and
        // doesn't spill into the higher bytes of the length.
        auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(png[at + i] & 0xFF); };
        std::size_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        // The loop condition keeps this subtraction from wrapping, and comparing the remainder
        // with the length avoids a sum that could overflow.
        if (png.size() - at - 12 < length) return {};
        chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
        at += 12 + length;
    }
    // One to eleven bytes left after the last chunk, or a string shorter than the signature, make
    // the whole parse empty.
    if (at != png.size()) return {};
    return chunks;
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

void put_u16(std::string& out, std::uint32_t v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    // Only the low 16 bits go out, so callers must pass at most 0xFFFF, as delay_fraction's
    // results are.
    out += static_cast<char>(v & 0xFF);
}

// A chunk written out: its length, type, data and the CRC of type and data.
void put_chunk(std::string& out, std::string_view type, std::string_view data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type) + std::string(data);
    out += body;
    put_u32(out, static_cast<std::uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A delay as the fraction the frame control holds: milliseconds where they fit in 16 bits, else
// the finest of 1/100, 1/10 and 1 s that does.
std::pair<std::uint32_t, std::uint32_t> delay_fraction(std::uint32_t ms) {
    for (std::uint32_t per_second : {1000u, 100u, 10u, 1u}) {
        std::uint32_t step = 1000 / per_second;
        // Adding half a step rounds to the nearest unit: 65536 ms is too much for thousandths, so
        // it becomes (65536 + 5) / 10 = 6554 hundredths.
        std::uint32_t n = (ms + step / 2) / step;
        if (n <= 0xFFFF) return {n, per_second};
    }
    // A delay of 70000000 ms is still 70000 in whole seconds, over 65535, so it is capped here.
    return {0xFFFF, 1};
}

}  // namespace

std::optional<std::string> encode_png(const textscreen::picture::Picture& picture,
                                      std::string* error) {
    png_image image;
    // libpng expects the structure zeroed before its first use, its internal pointer included.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = picture_width;
    image.height = picture_height;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = vga_palette.size();
    std::array<png_byte, 3 * 16> colormap;
    for (std::size_t i = 0; i < vga_palette.size(); ++i) {
        colormap[3 * i] = vga_palette[i].red;
        colormap[3 * i + 1] = vga_palette[i].green;
        colormap[3 * i + 2] = vga_palette[i].blue;
    }
    png_alloc_size_t size = 0;
    // This first pass only measures the file, so that the second can write into a buffer of
    // sufficient size. The row stride is the picture's width because each pixel is one byte, an
    // index into the colour map.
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
    // The write stored the number of bytes it really produced in size, and the string is cut to
    // that.
    out.resize(size);
    return out;
}

std::optional<std::string> encode_animated_png(const std::vector<std::string>& frames,
                                               const std::vector<std::uint32_t>& delays_ms,
                                               std::string* error) {
    auto fail = [error](const char* why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (frames.empty() || frames.size() != delays_ms.size()) return fail("no frames to animate");
    std::vector<std::vector<Chunk>> parsed;
    for (const std::string& f : frames) {
        parsed.push_back(chunks_of(f));
        if (parsed.back().empty() || parsed.back().front().type != "IHDR") {
            return fail("libpng made no PNG of a frame");
        }
        // Comparing the header bytes covers width, height, depth, colour type and interlacing at
        // once; all frames share the one header written below.
        if (parsed.back().front().data != parsed.front().front().data) {
            return fail("the frames are not of one size and depth");
        }
    }
    std::string_view ihdr = parsed.front().front().data;
    std::string out = std::string(frames.front(), 0, 8);
    put_chunk(out, "IHDR", ihdr);
    std::string control;
    // The first frame counts too, since its frame control comes before the default image and makes
    // that image part of the animation.
    put_u32(control, static_cast<std::uint32_t>(frames.size()));
    put_u32(control, 1);  // played once
    put_chunk(out, "acTL", control);
    // The palette and what else libpng wrote before the image data, as the first frame has them.
    for (const Chunk& c : parsed.front()) {
        if (c.type == "IDAT") break;
        if (c.type != "IHDR") put_chunk(out, c.type, c.data);
    }
    // The frame controls and the frames' data share one sequence, from 0.
    std::uint32_t sequence = 0;
    // With two frames of one IDAT each, the numbers run: fcTL 0, IDAT without a number, fcTL 1,
    // fdAT 2. A frame split over several IDATs uses one number for each fdAT.
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        auto [numerator, denominator] = delay_fraction(delays_ms[i]);
        std::string frame;
        put_u32(frame, sequence++);
        put_u32(frame, static_cast<std::uint32_t>(picture_width));
        put_u32(frame, static_cast<std::uint32_t>(picture_height));
        put_u32(frame, 0);  // x offset
        put_u32(frame, 0);  // y offset
        put_u16(frame, numerator);
        put_u16(frame, denominator);
        frame += '\0';  // dispose: none
        frame += '\0';  // blend: source
        put_chunk(out, "fcTL", frame);
        for (const Chunk& c : parsed[i]) {
            // Palettes of later frames are dropped here, so their indexes are shown in the first
            // frame's colours; the frames must therefore share one palette.
            if (c.type != "IDAT") continue;
            if (i == 0) {
                put_chunk(out, "IDAT", c.data);
            } else {
                std::string data;
                put_u32(data, sequence++);
                data += c.data;
                put_chunk(out, "fdAT", data);
            }
        }
    }
    put_chunk(out, "IEND", "");
    return out;
}

}  // namespace snapshot
