#include "ui/jpeg/jpeg_image.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h expects size_t and FILE to be declared first.
#include <jpeglib.h>

namespace brinlo {

namespace {

// libjpeg reports through this; error_exit must not return, so it jumps back
// into DecodeInto. Only C frames lie between, so no destructor is skipped.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void FailDecode(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Level -1 is a warning about damaged data, which we treat as an error;
// higher levels are trace output, dropped.
void OnMessage(j_common_ptr info, int level) {
    if (level < 0) FailDecode(info);
}

// Everything that allocates C++ memory happens before libjpeg can jump, or
// between libjpeg calls, never inside one.
bool DecodeInto(jpeg_decompress_struct& info, ErrorManager& errors,
                std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>& pixels, int& width,
                int& height) {
    if (setjmp(errors.jump)) return false;

    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        std::snprintf(errors.message, sizeof errors.message, "unexpected %d output components",
                      info.output_components);
        return false;
    }

    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    const std::size_t stride = std::size_t{info.output_width} * 3;
    pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

std::expected<JpegImage, std::string> JpegImage::Decode(std::span<const std::uint8_t> jpeg) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = FailDecode;
    errors.base.emit_message = OnMessage;

    // Released on every path, also when the pixel buffer cannot be had.
    struct Destroy {
        jpeg_decompress_struct& info;
        ~Destroy() { jpeg_destroy_decompress(&info); }
    } destroy{info};

    JpegImage image;
    if (!DecodeInto(info, errors, jpeg, image.pixels_, image.width_, image.height_)) {
        return std::unexpected(std::string("cannot decode the JPEG picture: ") + errors.message);
    }
    return image;
}

std::span<const std::uint8_t> JpegImage::Row(int y) const {
    const std::size_t stride = static_cast<std::size_t>(width_) * 3;
    return std::span<const std::uint8_t>(pixels_).subspan(static_cast<std::size_t>(y) * stride,
                                                          stride);
}

Rgb JpegImage::Pixel(int x, int y) const {
    const auto at = Row(y).subspan(static_cast<std::size_t>(x) * 3, 3);
    return Rgb{at[0], at[1], at[2]};
}

std::size_t JpegImage::DibStride() const {
    return (static_cast<std::size_t>(width_) * 3 + 3) & ~std::size_t{3};
}

std::vector<std::uint8_t> JpegImage::DibBits() const {
    const std::size_t stride = DibStride();
    std::vector<std::uint8_t> bits(stride * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        const auto source = Row(y);
        std::uint8_t* target = bits.data() + stride * static_cast<std::size_t>(height_ - 1 - y);
        for (std::size_t i = 0; i + 2 < source.size(); i += 3) {
            target[i] = source[i + 2];
            target[i + 1] = source[i + 1];
            target[i + 2] = source[i];
        }
    }
    return bits;
}

}  // namespace brinlo
