/*
 * Checks the parser of a picture blob. CheckPicture reports on a blob with an error text, and
 * DecodePicture splits it into a class name and the picture bytes, throwing FormError wherever
 * CheckPicture gives an error. Blob builds the input in the layout both take: a length byte, the
 * class name, a four-byte little-endian byte count, then the data.
 */
#include "ui/form/picture_data.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "test_files.h"
#include "ui/form/form_error.h"

namespace brinlo::form {
namespace {

std::vector<std::uint8_t> Blob(const std::string& name, std::uint32_t count,
                               std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> blob;
    blob.push_back(static_cast<std::uint8_t>(name.size()));
    for (const char c : name) blob.push_back(static_cast<std::uint8_t>(c));
    // The count goes out low byte first, so 4 becomes 04 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        blob.push_back(static_cast<std::uint8_t>(count >> shift));
    for (const std::uint8_t byte : data) blob.push_back(byte);
    return blob;
}

struct PictureCase {
    std::string what;
    std::vector<std::uint8_t> blob;
    std::string error;  // "" when the blob is sound
};
void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.what; }

class PictureDataTest : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureDataTest, AcceptsOnlyACompletePicture) {
    const PictureCase& c = GetParam();
    EXPECT_EQ(CheckPicture(c.blob), c.error) << c.what;
    // Only a blob that passes the check is decoded, and every other blob must make DecodePicture
    // throw.
    if (c.error.empty()) {
        const PictureData picture = DecodePicture(c.blob);
        EXPECT_EQ(picture.class_name, "TJPEGImage");
        EXPECT_EQ(picture.bytes, (std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xD9}));
    } else {
        EXPECT_THROW(DecodePicture(c.blob), FormError) << c.what;
    }
}

const std::vector<std::uint8_t> kJpeg{0xFF, 0xD8, 0xFF, 0xD9};

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> blob, std::size_t keep) {
    blob.resize(keep);
    return blob;
}

// The sound blob is 1 + 10 + 4 + 4 = 19 bytes. Keeping 4 bytes leaves the length byte and 3 name
// bytes, keeping 13 leaves 2 of the 4 count bytes, and keeping 17 leaves 2 of the 4 data bytes. A
// count of 3 against 4 data bytes leaves 1 stray byte, and 0xFFFFFFFF is reported in full as
// 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Blobs, PictureDataTest,
    testing::Values(PictureCase{"sound", Blob("TJPEGImage", 4, kJpeg), ""},
                    PictureCase{"empty", {}, "truncated picture: no class name"},
                    PictureCase{"name cut", Cut(Blob("TJPEGImage", 4, kJpeg), 4),
                                "truncated picture: the class name needs 10 bytes, 3 follow"},
                    PictureCase{"count cut", Cut(Blob("TJPEGImage", 4, kJpeg), 13),
                                "truncated picture: no room for the byte count of TJPEGImage"},
                    PictureCase{"data cut", Cut(Blob("TJPEGImage", 4, kJpeg), 17),
                                "truncated picture: TJPEGImage says 4 bytes, 2 follow"},
                    PictureCase{"count past the end", Blob("TJPEGImage", 0xFFFFFFFF, kJpeg),
                                "truncated picture: TJPEGImage says 4294967295 bytes, 4 follow"},
                    PictureCase{"stray bytes", Blob("TJPEGImage", 3, kJpeg),
                                "bad picture: 1 stray byte(s) after the TJPEGImage data"},
                    PictureCase{"empty name", Blob("", 4, kJpeg), "bad picture: empty class name"},
                    PictureCase{"not a name", Blob("T JPEG", 4, kJpeg),
                                "bad picture: the class name is not a name"}),
    [](const auto& param) { return test::CaseName(param.param.what); });

}  // namespace
}  // namespace brinlo::form
