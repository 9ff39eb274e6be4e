// A kernel starts under UEFI only with the EFI stub: MZ, then PE\0\0 where
// e_lfanew points.
#include "core/pe_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/little_endian.h"

namespace brinlo {
namespace {

// Builds a zeroed image of size bytes, with MZ at the start and at stored little-endian at 0x3c,
// then writes as much of signature at offset at as fits. At 510 in 512 bytes only "PE" lands, at
// 508 all four bytes end flush with the file, and an offset past the end writes nothing. size must
// exceed 0x3f.
std::string WithPeAt(std::uint32_t at, std::size_t size, const std::string& signature) {
    std::string bytes(size, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (std::size_t i = 0; i < 4; ++i) bytes[0x3c + i] = static_cast<char>((at >> (8 * i)) & 0xff);
    if (at < size) {
        const std::size_t fits = std::min(signature.size(), size - at);
        bytes.replace(at, fits, signature, 0, fits);
    }
    return bytes;
}

struct Case {
    const char* name;
    std::string bytes;
    bool stub;
};

class EfiStubTest : public testing::TestWithParam<Case> {};

TEST_P(EfiStubTest, TellsAKernelUefiCanStart) {
    EXPECT_EQ(HasEfiStub(AsBytes(GetParam().bytes)), GetParam().stub);
}

// Built with an explicit length because the literal's embedded NULs would otherwise end it after
// "PE".
const std::string kPe("PE\0\0", 4);

// clang-format off
INSTANTIATE_TEST_SUITE_P(Kernels, EfiStubTest, testing::Values(
    Case{"StubKernel", WithPeAt(0x80, 512, kPe), true},
    Case{"SignatureAtTheVeryEnd", WithPeAt(508, 512, kPe), true},
    Case{"SignatureCutShort", WithPeAt(510, 512, kPe), false},
    Case{"OffsetBeyondTheFile", WithPeAt(0xfffffff0, 512, kPe), false},
    Case{"NoPeSignature", WithPeAt(0x80, 512, "NE\0\0"), false},
    Case{"OldBzImageWithoutMz", std::string(512, '\0'), false},
    Case{"Empty", std::string(), false},
    Case{"MzOnlyTooShortForTheOffset", std::string("MZ"), false}),
    [](const testing::TestParamInfo<Case>& p) { return p.param.name; });
// clang-format on

}  // namespace
}  // namespace brinlo
