/*
 * Gives the UI tests their resource files, readable test names and an independent JPEG decode.
 * DecodeWithDjpeg runs djpeg through a pipe, collects its whole output and parses the binary PPM
 * header by hand. It returns an empty image on any failure, so the caller can skip.
 */
#include "test_files.h"

#include <cctype>
#include <cstdio>

#include "tests/support/scratch_files.h"

namespace brinlo::test {

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    const std::string content = test::ReadAll(path);
    return {content.begin(), content.end()};
}

std::string ReadText(const std::string& path) { return test::ReadAll(path); }

std::string ResourcePath(const std::string& name) {
    // BRINLO_RESOURCES_DIR is a macro that the build has to supply.
    return std::string(BRINLO_RESOURCES_DIR) + "/" + name;
}

std::string CaseName(const std::string& what) {
    std::string name;
    // Every byte that is not a letter or digit becomes '_', the only other character gtest accepts
    // in a parameter name.
    for (const char c : what) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return name;
}

namespace {

// Header fields of a PPM are separated by whitespace; one whitespace byte
// separates the last one from the pixels.
bool ReadHeaderNumber(const std::vector<std::uint8_t>& data, std::size_t& pos, int& value) {
    while (pos < data.size() && std::isspace(data[pos])) ++pos;
    value = 0;
    const std::size_t start = pos;
    while (pos < data.size() && data[pos] >= '0' && data[pos] <= '9') {
        value = value * 10 + (data[pos++] - '0');
    }
    return pos > start;
}

}  // namespace

ReferenceImage DecodeWithDjpeg(const std::string& path) {
    const std::string djpeg = BRINLO_DJPEG;
    // An empty BRINLO_DJPEG gives an empty result without running anything.
    if (djpeg.empty()) return {};
    const std::string command = "'" + djpeg + "' -ppm '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        data.insert(data.end(), buffer, buffer + n);
    }
    // A nonzero exit, or output that does not start with the P6 binary PPM magic, also gives an
    // empty result.
    if (pclose(pipe) != 0 || data.size() < 2 || data[0] != 'P' || data[1] != '6') return {};

    std::size_t pos = 2;
    ReferenceImage image;
    int max_value = 0;
    if (!ReadHeaderNumber(data, pos, image.width) || !ReadHeaderNumber(data, pos, image.height) ||
        !ReadHeaderNumber(data, pos, max_value) || max_value != 255) {
        return {};
    }
    // Skips the single whitespace byte that ends the header, so the pixel data starts right after
    // it.
    ++pos;
    const auto size =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
    // The pixel data must be exactly width * height * 3 bytes, which is 56628 for the 286 by 66
    // banner.
    if (data.size() - pos != size) return {};
    image.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(pos), data.end());
    return image;
}

}  // namespace brinlo::test
