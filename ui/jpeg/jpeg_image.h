// A JPEG picture decoded with libjpeg into 8-bit RGB. A corrupt or cut-off
// picture is refused with a message; it never ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace brinlo {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

class JpegImage {
public:
    // Decodes a whole JPEG file held in memory, or says why it cannot.
    // libjpeg's warnings (such as a premature end of data) count as
    // failures: a picture that only half decodes is not shown.
    static std::expected<JpegImage, std::string> Decode(std::span<const std::uint8_t> jpeg);

    int width() const { return width_; }
    int height() const { return height_; }

    // Top row first, each row width() * 3 bytes of R, G, B, no padding.
    std::span<const std::uint8_t> rgb() const { return pixels_; }
    std::span<const std::uint8_t> Row(int y) const;
    Rgb Pixel(int x, int y) const;

    // The picture as the bits of a 24-bit bottom-up DIB (BITMAPINFOHEADER
    // with a positive height): last row first, B, G, R order, each row
    // padded to DibStride() bytes.
    std::size_t DibStride() const;
    std::vector<std::uint8_t> DibBits() const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace brinlo
