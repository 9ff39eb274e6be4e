/*
 * Decodes JPEG bytes once into a 24-bit DIB section and blits it on demand. Decoding and bitmap
 * failures surface as std::runtime_error from the constructor, so a TJPEGImage that exists always
 * holds its bitmap.
 */
#include "ui/vcl/picture.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "ui/jpeg/jpeg_image.h"

namespace brinlo::vcl {

TJPEGImage::TJPEGImage(const std::vector<std::uint8_t>& jpeg) {
    const auto decoded = JpegImage::Decode(jpeg);
    if (!decoded) throw std::runtime_error("bad picture: " + decoded.error());
    width_ = decoded->width();
    height_ = decoded->height();

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = height_;  // bottom-up, as DibBits() lays it out
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap_ || bits == nullptr) throw std::runtime_error("cannot make the picture's bitmap");
    const std::vector<std::uint8_t> dib = decoded->DibBits();
    // Copies the decoder's rows into the section as they are, relying on DibBits producing exactly
    // the layout the header above describes.
    std::memcpy(bits, dib.data(), dib.size());
}

void TJPEGImage::Draw(HDC dc, int x, int y) const {
    // A memory context for the target; when none can be made, nothing is drawn.
    const win32::MemoryDc memory(dc);
    if (!memory) return;
    const win32::ScopedSelection selected(memory.get(), bitmap_.get());
    BitBlt(dc, x, y, width_, height_, memory.get(), 0, 0, SRCCOPY);
}

}  // namespace brinlo::vcl
