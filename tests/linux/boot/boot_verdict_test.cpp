// A drive is ready only where the entry the loader starts by itself
// reaches a kernel that starts there: a table of configurations, each run
// through the real tool on a real FAT image, either refused before writing
// (the image byte for byte as it was) or written with the firmwares named
// in one line before the question and the same line at the end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "linux/helpers/child_environment.h"
#include "linux/helpers/child_process.h"
#include "tests/fat/image_files.h"
#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// Runs the built tool as a child process on a sample tree whose isolinux configuration each case
// rewrites, targeting a fresh 64 MiB FAT32 image with --yes, and reads its English output. kCases
// gives each configuration the fragments the output must and must not hold, whether it must be
// refused, and optionally a drive file that must hold a fragment. A refused run must exit 1 before
// the confirmation and leave the image byte-identical. An accepted run must exit 0 and print its
// Boots under line before the confirmation and again later. Cases that need files from installed
// packages are skipped when those files are absent.
constexpr const char* kHead = "SERIAL 0 115200\nPATH /isolinux/\nUI menu.c32\nMENU TITLE T\n";
// A complete entry with absolute kernel and initrd paths under /isolinux/; cases append it where
// they need a working default entry.
constexpr const char* kEntry =
    "LABEL a\nKERNEL /isolinux/vmlinuz\nAPPEND initrd=/isolinux/initrd.gz\n";
// Installed Debian installer images; each case that uses a file below this names that file in
// needs.
constexpr const char* kDebian = "/usr/lib/debian-installer/images/12";

// Overwrites the tree's isolinux/isolinux.cfg, which is the configuration each case varies.
void Config(const fs::path& tree, const std::string& text) {
    WriteAll(tree / "isolinux/isolinux.cfg", text);
}

// Copies a file or a whole folder over what the sample tree already holds, for example a kernel
// replacing isolinux/vmlinuz.
void CopyIn(const fs::path& from, const fs::path& to) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// One row of the table; prepare edits the sample tree after it is made and before the tool runs.
struct VerdictCase {
    const char* name;
    std::function<void(const fs::path& tree)> prepare;
    const char* needs;  // a file the case is made of; skipped without it
    // True when the run must stop before writing and exit 1.
    bool refused;
    std::vector<std::string> said;      // fragments of the output
    std::vector<std::string> not_said;  // fragments it must not hold
    // A drive file and a fragment it must hold once written.
    std::pair<std::string, std::string> on_drive;
};

const VerdictCase kCases[] = {
    {"relative_kernel",
     [](const fs::path& tree) {
         // A relative KERNEL despite PATH /isolinux/: the expected text says vmlinuz is looked for
         // at /vmlinuz and will not be on the drive, so entry a is refused.
         Config(tree, std::string(kHead) + "LABEL a\nKERNEL vmlinuz\nAPPEND initrd=initrd.gz\n");
     },
     nullptr,
     true,
     {"the default entry a starts no kernel", "vmlinuz will not be on the drive",
      "looks for it at /vmlinuz", "Change isolinux/isolinux.cfg so"},
     {"Change /syslinux.cfg"},
     {}},
    {"relative_include",
     [](const fs::path& tree) {
         // A relative INCLUDE is looked up from /, so entries.cfg under isolinux/ is not found and
         // no LABEL is left.
         Config(tree, std::string(kHead) + "INCLUDE entries.cfg\n");
         WriteAll(tree / "isolinux/entries.cfg", kEntry);
     },
     nullptr,
     true,
     {"has no LABEL entry", "/entries.cfg", "looked up from /", "Change isolinux/isolinux.cfg so"},
     {"Change /syslinux.cfg"},
     {}},
    {"a_default_label_from_an_included_file",
     [](const fs::path& tree) {
         Config(tree, std::string(kHead) + "INCLUDE /isolinux/entries.cfg\n");
         // The include resolves, but its label's kernel is absent; the advice must name the tree
         // path isolinux/entries.cfg, not the drive path.
         WriteAll(tree / "isolinux/entries.cfg", "LABEL a\nKERNEL /isolinux/gone\n");
     },
     nullptr,
     true,
     {"the default entry a starts no kernel", "Change isolinux/entries.cfg so"},
     {"Change /syslinux.cfg", "Change /isolinux/entries.cfg"},
     {}},
    {"on_timeout_a_missing_kernel",
     [](const fs::path& tree) {
         // Entry a works, but ONTIMEOUT names a missing kernel, and that alone refuses the drive.
         Config(tree, std::string(kHead) + "TIMEOUT 50\nONTIMEOUT /isolinux/gone quiet\n" + kEntry);
     },
     nullptr,
     true,
     {"ONTIMEOUT /isolinux/gone, which SYSLINUX runs when the wait times out, starts no kernel",
      "/isolinux/gone will not be on the drive", "Change isolinux/isolinux.cfg so that ONTIMEOUT"},
     {},
     {}},
    {"config_with_a_folder",
     [](const fs::path& tree) {
         // CONFIG with a folder switches to real.cfg and its PATH, so the relative vmlinuz
         // resolves; the EFI copy must spell it out as /isolinux/vmlinuz.
         Config(tree, "DEFAULT go\nLABEL go\nCONFIG /isolinux/real.cfg /isolinux/\n");
         WriteAll(tree / "isolinux/real.cfg",
                  std::string(kHead) + "LABEL a\nKERNEL vmlinuz\nAPPEND initrd=initrd.gz\n");
     },
     nullptr,
     false,
     {"Boots under: BIOS (legacy mode), 64-bit UEFI with Secure Boot off"},
     {},
     {"/EFI/BOOT/syslinux.cfg", "KERNEL /isolinux/vmlinuz"}},
    {"a_menu_module_with_a_relative_configuration",
     [](const fs::path& tree) {
         // A menu.c32 entry with a relative argument is accepted, and the EFI configuration must
         // hold the argument as /more.cfg.
         Config(tree,
                std::string(kHead) + kEntry + "LABEL more\nKERNEL menu.c32\nAPPEND more.cfg\n");
         WriteAll(tree / "more.cfg", kEntry);
     },
     nullptr,
     false,
     {"Boots under: BIOS (legacy mode), 64-bit UEFI"},
     {},
     {"/EFI/BOOT/syslinux.cfg", "APPEND /more.cfg"}},
    {"path_with_vesamenu",
     [](const fs::path& tree) {
         // The real BIOS vesamenu.c32 goes into the tree so the PATH search finds it; the EFI
         // configuration keeps the UI line unchanged.
         fs::copy_file("/usr/lib/syslinux/modules/bios/vesamenu.c32",
                       tree / "isolinux/vesamenu.c32");
         Config(tree, "PATH /isolinux/\nUI vesamenu.c32\n" + std::string(kEntry));
     },
     "/usr/lib/syslinux/modules/bios/vesamenu.c32",
     false,
     {"Boots under: BIOS (legacy mode), 64-bit UEFI"},
     {},
     {"/EFI/BOOT/syslinux.cfg", "UI vesamenu.c32"}},
    {"a_64_bit_kernel_and_32_bit_uefi",
     [](const fs::path&) {},
     nullptr,
     false,
     {"Boots under: BIOS (legacy mode), 64-bit UEFI with Secure Boot off",
      "the default entry's kernel cannot start under 32-bit UEFI"},
     {"32-bit UEFI with"},
     {}},
    {"a_32_bit_kernel",
     [](const fs::path& tree) {
         // A 32-bit installer kernel replaces the sample kernel, so only 32-bit UEFI is named and
         // 64-bit UEFI is ruled out.
         CopyIn(std::string(kDebian) + "/i386/text/debian-installer/i386/linux",
                tree / "isolinux/vmlinuz");
     },
     "/usr/lib/debian-installer/images/12/i386/text/debian-installer/i386/linux",
     false,
     {"Boots under: BIOS (legacy mode), 32-bit UEFI with Secure Boot off",
      "cannot start under 64-bit UEFI"},
     {},
     {}},
    {"an_efi_application_on_a_kernel_line",
     [](const fs::path& tree) {
         // An EFI application put where the kernel belongs is refused and named by its drive path.
         CopyIn("/usr/lib/SYSLINUX.EFI/efi64/syslinux.efi", tree / "isolinux/vmlinuz");
     },
     "/usr/lib/SYSLINUX.EFI/efi64/syslinux.efi",
     true,
     {"/isolinux/vmlinuz is an EFI application", "Change isolinux/isolinux.cfg so"},
     {"Change /syslinux.cfg"},
     {}},
    {"debian_netboot_configuration_as_shipped",
     [](const fs::path& tree) {
         const fs::path screens =
             std::string(kDebian) + "/amd64/text/debian-installer/amd64/boot-screens";
         fs::create_directories(tree / "isolinux/debian-installer/amd64");
         CopyIn(screens, tree / "isolinux/debian-installer/amd64/boot-screens");
         // Debian's shipped boot-screens configuration becomes isolinux.cfg; it is refused because
         // its menu.cfg is looked up at /debian-installer/amd64/boot-screens.
         fs::copy_file(screens / "syslinux.cfg", tree / "isolinux/isolinux.cfg",
                       fs::copy_options::overwrite_existing);
     },
     "/usr/lib/debian-installer/images/12/amd64/text/debian-installer/amd64/boot-screens",
     true,
     {"has no LABEL entry", "/debian-installer/amd64/boot-screens/menu.cfg",
      "Change isolinux/isolinux.cfg so"},
     {"Change /syslinux.cfg"},
     {}},
};

// Copies the child environment without any LC_ or LANG variables and adds LC_ALL=C.UTF-8, so the
// tool speaks English.
Environment English() {
    Environment env;
    for (std::string& entry : ChildEnvironment()) {
        if (entry.starts_with("LC_") || entry.starts_with("LANG")) continue;
        env.push_back(std::move(entry));
    }
    env.emplace_back("LC_ALL=C.UTF-8");
    return env;
}

class BootVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(BootVerdictTest, RefusesBeforeWritingOrNamesWhereItBoots) {
    const VerdictCase& c = GetParam();
    // The skip happens before the temp folder or image is made, so a skipped case leaves nothing
    // behind.
    if (c.needs && !fs::exists(c.needs)) GTEST_SKIP() << c.needs << " is not installed";
    TempDir dir;
    const fs::path tree = dir / "tree";
    test::MakeSampleTree(tree);
    c.prepare(tree);
    const fs::path image = dir / "stick.img";
    test::MakeFatImage(image, 64 * 1024 * 1024, {"-F", "32"});
    // The full image before the run, compared in the refused branch to prove nothing was written.
    const std::string before = ReadAll(image);

    // --yes answers the confirmation, so an accepted case writes without any input.
    const ChildOutput run = RunChildCaptured(
        {BRINLO_USB_PATH, "--source", tree.string(), "--yes", image.string()}, English());
    for (const std::string& fragment : c.said) {
        EXPECT_NE(run.text.find(fragment), std::string::npos) << fragment << "\n" << run.text;
    }
    for (const std::string& fragment : c.not_said) {
        EXPECT_EQ(run.text.find(fragment), std::string::npos) << fragment << "\n" << run.text;
    }
    // Chinese punctuation anywhere in the output means some text bypassed the English locale.
    for (const char* chinese : {"、", "，", "：", "“", "”"}) {
        EXPECT_EQ(run.text.find(chinese), std::string::npos) << chinese << "\n" << run.text;
    }
    if (c.refused) {
        EXPECT_EQ(run.exit_code, 1) << run.text;
        // Refusal must come before the confirmation, so its text must be absent.
        EXPECT_EQ(run.text.find("Please confirm"), std::string::npos) << run.text;
        EXPECT_TRUE(ReadAll(image) == before) << "the image changed";
        return;
    }
    ASSERT_EQ(run.exit_code, 0) << run.text;
    // The same line before the question and at the end.
    const std::size_t line = run.text.find("Boots under: ");
    ASSERT_NE(line, std::string::npos) << run.text;
    // The Boots under line up to its newline, searched for again below.
    const std::string said = run.text.substr(line, run.text.find('\n', line) - line);
    EXPECT_LT(line, run.text.find("Please confirm")) << run.text;
    // rfind returns the last occurrence; if that equals the first one, the line was printed only
    // once.
    EXPECT_NE(run.text.rfind(said), line) << "not said again at the end:\n" << run.text;
    // An empty drive path means the case checks nothing on the drive.
    if (!c.on_drive.first.empty()) {
        const std::string held = test::DriveFile(image, c.on_drive.first);
        EXPECT_NE(held.find(c.on_drive.second), std::string::npos) << held;
    }
}

// Each instantiation is named after the case's name field.
INSTANTIATE_TEST_SUITE_P(Configurations, BootVerdictTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace brinlo::linux_port
