/*
 * Checks the JPEG decoder with the banner resource in three ways: pixel for pixel against djpeg
 * when that tool is present, through the bottom-up BGR layout of its DIB rows, and on broken or
 * scrambled input. Broken input must fail with a prefixed message, while scrambled input may fail
 * or must give a full-size picture. After each failure the banner is decoded again, to show that
 * no broken state carries over between calls.
 */
#include "ui/jpeg/jpeg_image.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "test_files.h"

namespace brinlo {
namespace {

const std::string kBanner = test::ResourcePath("banner.jpg");

TEST(JpegImageTest, BannerMatchesAnIndependentDecode) {
    const test::ReferenceImage reference = test::DecodeWithDjpeg(kBanner);
    // Without djpeg the reference is empty, and the comparison is skipped rather than failed.
    if (reference.rgb.empty()) GTEST_SKIP() << "djpeg is not available";

    const auto decoded = JpegImage::Decode(test::ReadBytes(kBanner));
    ASSERT_TRUE(decoded) << decoded.error();
    const JpegImage& image = *decoded;
    ASSERT_EQ(image.width(), 286);
    ASSERT_EQ(image.height(), 66);
    ASSERT_EQ(reference.width, 286);
    ASSERT_EQ(reference.height, 66);

    // Corners, the middle, inside the lettering and the last row, which the
    // control cuts off.
    const int places[][2] = {{0, 0},    {285, 0}, {0, 65},   {285, 65},
                             {143, 33}, {30, 28}, {120, 30}, {270, 55}};
    for (const auto& [x, y] : places) {
        // Reference pixels are three bytes each, top row first, so (143,33) sits at (33*286+143)*3
        // = 28743.
        const std::size_t at =
            (static_cast<std::size_t>(y) * 286 + static_cast<std::size_t>(x)) * 3;
        EXPECT_EQ(image.Pixel(x, y),
                  (Rgb{reference.rgb[at], reference.rgb[at + 1], reference.rgb[at + 2]}))
            << "at " << x << "," << y;
    }
    // Beyond the sampled places, every byte must match the reference.
    EXPECT_TRUE(std::equal(image.rgb().begin(), image.rgb().end(), reference.rgb.begin(),
                           reference.rgb.end()));
}

TEST(JpegImageTest, DibBitsAreBottomUpBgrWithPaddedRows) {
    const auto decoded = JpegImage::Decode(test::ReadBytes(kBanner));
    ASSERT_TRUE(decoded) << decoded.error();
    const JpegImage& image = *decoded;
    ASSERT_EQ(image.DibStride(), 860u);  // 286 * 3 = 858, padded to a multiple of 4
    const std::vector<std::uint8_t> bits = image.DibBits();
    ASSERT_EQ(bits.size(), 860u * 66);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{285, 65}, std::pair{100, 20}}) {
        // DIB rows run bottom-up, so row y is stored at row 65 - y, and each pixel is blue, green,
        // red. Pixel (0,0) therefore lands at 860*65 = 55900.
        const std::size_t at =
            860u * static_cast<std::size_t>(65 - y) + static_cast<std::size_t>(x) * 3;
        EXPECT_EQ((Rgb{bits[at + 2], bits[at + 1], bits[at]}), image.Pixel(x, y)) << x << "," << y;
    }
}

std::vector<std::uint8_t> Banner() { return test::ReadBytes(kBanner); }
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

struct BrokenCase {
    std::string what;
    std::vector<std::uint8_t> bytes;
};
void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.what; }

class BrokenJpegTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenJpegTest, GivesAnErrorAndNoPicture) {
    const BrokenCase& c = GetParam();
    const auto image = JpegImage::Decode(c.bytes);
    ASSERT_FALSE(image) << c.what;
    // The prefix is 32 characters long, so a length over 33 demands at least two characters of
    // detail after it.
    EXPECT_TRUE(image.error().starts_with("cannot decode the JPEG picture: ")) << image.error();
    EXPECT_GT(image.error().size(), 33u);

    // A failed decode leaves nothing behind that spoils the next one.
    const auto banner = JpegImage::Decode(Banner());
    ASSERT_TRUE(banner) << banner.error();
    EXPECT_EQ(banner->width(), 286);
}

// The cut cases are named for where the cut falls, and the last one drops only the final two
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Pictures, BrokenJpegTest,
    testing::Values(BrokenCase{"empty", {}},
                    BrokenCase{"not a JPEG",
                               {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0}},
                    BrokenCase{"start marker only", {0xFF, 0xD8}},
                    BrokenCase{"cut in the header", Cut(Banner(), 100)},
                    BrokenCase{"cut in the scan", Cut(Banner(), Banner().size() / 2)},
                    BrokenCase{"no end marker", Cut(Banner(), Banner().size() - 2)}),
    [](const auto& param) { return test::CaseName(param.param.what); });

TEST(JpegImageTest, ScrambledScanDataNeverEndsTheProgram) {
    std::vector<std::uint8_t> bytes = Banner();
    // Every seventh byte, starting a third of the way in, is flipped by XOR with 0x5A. The loop
    // stops before the last two bytes, so the file's end stays as it was.
    for (std::size_t i = bytes.size() / 3; i < bytes.size() - 2; i += 7)
        bytes[i] = static_cast<std::uint8_t>(bytes[i] ^ 0x5A);
    const auto image = JpegImage::Decode(bytes);
    // Either outcome is fine; a picture that loads has the full size.
    if (image) {
        // A full picture is 286 * 66 * 3 = 56628 RGB bytes.
        EXPECT_EQ(image->rgb().size(), 286u * 66 * 3);
    } else {
        EXPECT_FALSE(image.error().empty());
    }
}

}  // namespace
}  // namespace brinlo
