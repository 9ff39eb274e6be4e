// Which firmware can start a file on a KERNEL line, read from real kernels
// as Debian installs them: memtest86+ (no PE header, handover declared),
// the installer's amd64 and i386 kernels (EFI stub), and an EFI
// application (the EFI loader itself).
#include "core/kernel_header.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/host_file.h"
#include "core/little_endian.h"

namespace brinlo {
namespace {

struct Case {
    const char* name;
    const char* path;
    KernelKind kind;
    bool bios;
    bool uefi64;
    bool uefi32;
};

class KernelHeaderTest : public testing::TestWithParam<Case> {};

TEST_P(KernelHeaderTest, NamesTheFirmwaresThatStartIt) {
    const Case& c = GetParam();
    if (!std::filesystem::is_regular_file(c.path)) GTEST_SKIP() << c.path << " is not installed";
    const std::string bytes = ReadHostFile(c.path).value_or("");
    const KernelStarts starts = ReadKernelHeader(AsBytes(bytes));
    EXPECT_EQ(starts.kind, c.kind);
    EXPECT_EQ(starts.bios, c.bios);
    EXPECT_EQ(starts.uefi64, c.uefi64);
    EXPECT_EQ(starts.uefi32, c.uefi32);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(RealFiles, KernelHeaderTest, testing::Values(
    Case{"Memtest64", "/boot/memtest86+x64.bin", KernelKind::kLinux, true, true, false},
    Case{"Memtest32", "/boot/memtest86+ia32.bin", KernelKind::kLinux, true, false, true},
    Case{"DebianAmd64", "/usr/lib/debian-installer/images/12/amd64/text/debian-installer/amd64/linux",
         KernelKind::kLinux, true, true, false},
    Case{"DebianI386", "/usr/lib/debian-installer/images/12/i386/text/debian-installer/i386/linux",
         KernelKind::kLinux, true, false, true},
    Case{"EfiApplication", "/usr/lib/SYSLINUX.EFI/efi64/syslinux.efi", KernelKind::kEfiApplication,
         false, false, false}),
    [](const testing::TestParamInfo<Case>& p) { return p.param.name; });
// clang-format on

TEST(KernelHeaderTest, AnOldZImageStartsUnderBiosOnly) {
    std::string bytes(1024, '\0');
    bytes[0x1fe] = '\x55';
    bytes[0x1ff] = '\xaa';
    const KernelStarts starts = ReadKernelHeader(AsBytes(bytes));
    EXPECT_EQ(starts.kind, KernelKind::kLinux);
    EXPECT_TRUE(starts.bios);
    EXPECT_FALSE(starts.uefi64 || starts.uefi32);
    EXPECT_EQ(ReadKernelHeader(AsBytes(std::string("text"))).kind, KernelKind::kUnknown);
}

}  // namespace
}  // namespace brinlo
