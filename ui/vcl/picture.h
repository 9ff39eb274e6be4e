// A JPEG picture ready to draw: decoded once, kept as a device-independent
// bitmap that the picture owns.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "win32/scoped_handles.h"

namespace brinlo::vcl {

class TJPEGImage {
public:
    // Throws std::runtime_error when the bytes are not a picture libjpeg
    // can decode whole.
    explicit TJPEGImage(const std::vector<std::uint8_t>& jpeg);

    int Width() const { return width_; }
    int Height() const { return height_; }
    HBITMAP Bitmap() const { return bitmap_.get(); }
    // Draws at natural size with the top-left corner at (x, y); the device
    // context's clipping cuts off what does not fit.
    void Draw(HDC dc, int x, int y) const;

private:
    int width_ = 0;
    int height_ = 0;
    win32::GdiObject<HBITMAP> bitmap_;
};

}  // namespace brinlo::vcl
