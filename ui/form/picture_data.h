// The stored form of a picture inside a window description: the picture's
// class name as a length-prefixed name, its byte count as a 32-bit
// little-endian integer, then the bytes themselves.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brinlo::form {

struct PictureData {
    std::string class_name;  // "TJPEGImage"
    std::vector<std::uint8_t> bytes;
};

// Throws FormError (line 0) when the blob is truncated, its count runs past
// the end, or bytes follow the picture.
PictureData DecodePicture(std::span<const std::uint8_t> blob);

// The reason DecodePicture would refuse the blob, or "" when it is sound.
std::string CheckPicture(std::span<const std::uint8_t> blob);

}  // namespace brinlo::form
