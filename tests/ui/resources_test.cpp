// The banner and the icon have the formats the window needs.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"

namespace brinlo {
namespace {

unsigned Be16(const std::vector<std::uint8_t>& d, std::size_t at) {
    return unsigned{d.at(at)} << 8 | d.at(at + 1);
}
unsigned Le16(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d.at(at) | unsigned{d.at(at + 1)} << 8;
}
std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return Le16(d, at) | std::uint32_t{Le16(d, at + 2)} << 16;
}

struct FrameInfo {
    bool jfif = false;
    int frame_marker = 0;  // 0xC0 baseline, 0xC2 progressive, ...
    unsigned precision = 0, height = 0, width = 0, components = 0;
};

// Walks the marker segments up to the start of the scan.
FrameInfo ReadFrame(const std::vector<std::uint8_t>& jpeg) {
    FrameInfo info;
    if (Be16(jpeg, 0) != 0xFFD8) return info;
    for (std::size_t at = 2; at + 4 <= jpeg.size();) {
        if (jpeg[at] != 0xFF) break;
        const int marker = jpeg[at + 1];
        const std::size_t length = Be16(jpeg, at + 2);
        if (marker == 0xDA) break;
        if (marker == 0xE0 && std::string(jpeg.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                                          jpeg.begin() + static_cast<std::ptrdiff_t>(at) + 9) ==
                                  std::string("JFIF\0", 5)) {
            info.jfif = true;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            info.frame_marker = marker;
            info.precision = jpeg.at(at + 4);
            info.height = Be16(jpeg, at + 5);
            info.width = Be16(jpeg, at + 7);
            info.components = jpeg.at(at + 9);
        }
        at += 2 + length;
    }
    return info;
}

TEST(ResourcesTest, BannerIsABaselineJfifOf286By66WithThree8BitComponents) {
    const FrameInfo info = ReadFrame(test::ReadBytes(test::ResourcePath("banner.jpg")));
    EXPECT_TRUE(info.jfif);
    EXPECT_EQ(info.frame_marker, 0xC0);
    EXPECT_EQ(info.precision, 8u);
    EXPECT_EQ(info.width, 286u);
    EXPECT_EQ(info.height, 66u);
    EXPECT_EQ(info.components, 3u);
}

TEST(ResourcesTest, IconIsOne32By32ImageAt32BitsPerPixel) {
    const std::vector<std::uint8_t> ico = test::ReadBytes(test::ResourcePath("Project1.ico"));
    ASSERT_GE(ico.size(), 22u);
    EXPECT_EQ(Le16(ico, 0), 0u);  // reserved
    EXPECT_EQ(Le16(ico, 2), 1u);  // an icon, not a cursor
    EXPECT_EQ(Le16(ico, 4), 1u);  // one image
    EXPECT_EQ(ico[6], 32u);
    EXPECT_EQ(ico[7], 32u);
    EXPECT_EQ(Le16(ico, 12), 32u);  // bits per pixel in the directory

    const std::uint32_t size = Le32(ico, 14);
    const std::uint32_t offset = Le32(ico, 18);
    ASSERT_EQ(std::size_t{offset} + size, ico.size());
    EXPECT_EQ(Le32(ico, offset), 40u);       // BITMAPINFOHEADER
    EXPECT_EQ(Le32(ico, offset + 4), 32u);   // width
    EXPECT_EQ(Le32(ico, offset + 8), 64u);   // colour rows and mask rows
    EXPECT_EQ(Le16(ico, offset + 14), 32u);  // bits per pixel of the image
}

}  // namespace
}  // namespace brinlo
