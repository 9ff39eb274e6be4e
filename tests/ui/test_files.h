// Files the tests read: the committed resources and a reference decode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brinlo::test {

std::vector<std::uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
std::string ResourcePath(const std::string& name);

// A readable test name made of a case's description.
std::string CaseName(const std::string& what);

// A picture decoded by another program, for comparison.
struct ReferenceImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // top row first
};

// Runs djpeg -ppm on the file and reads its binary PPM. Empty when djpeg is
// not installed or its output cannot be read.
ReferenceImage DecodeWithDjpeg(const std::string& path);

}  // namespace brinlo::test
