// The EFI loaders' copy of the configuration: every file name the BIOS
// loader would resolve against its folder made absolute, INCLUDEs written
// in, modules bare and found through the build's folder.
#include "core/efi_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/drive_files.h"

namespace brinlo {
namespace {

using test::DriveFiles;

// One configuration to convert: the files on the drive, the file the BIOS loader starts from, and
// what the EFI copy must then contain.
struct Case {
    // Also becomes the test's name through the generator at the end of the instantiation, so it
    // must be unique and use only letters, digits and underscores.
    const char* name;
    // Keys are folded to lower ASCII case on Put and on lookup, so a configuration may name its
    // files in any case.
    DriveFiles drive;
    // Path ReadBootConfig reads first, through the drive's reader.
    std::string config_path;
    // Lines the copy must hold, each whole, after the two it starts with.
    std::vector<std::string> lines;
    // Module names the copy must list, bare and in the order they first appear in the
    // configuration.
    std::vector<std::string> modules;
    // INCLUDE files that could not be read, as absolute drive paths: gone.cfg named from the
    // root's configuration becomes /gone.cfg.
    std::vector<std::string> missing;
};

// Splits at each '\n' without keeping it; the loop stops once start reaches the size, so a final
// newline adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Each Case from the Configs instantiation runs through the single test below.
class EfiConfigTest : public testing::TestWithParam<Case> {};

TEST_P(EfiConfigTest, WritesTheCopyTheEfiLoaderCanFollow) {
    // A copy, since Reader() is not const: it records every path asked for, which the const
    // reference from GetParam() would not allow.
    Case c = GetParam();
    const BootConfig config = ReadBootConfig(c.config_path, c.drive.Reader());
    // The same drive serves the second pass, which reads the INCLUDE files it writes in; the
    // folder given here becomes the copy's PATH line.
    const EfiConfig copy = WriteEfiConfig(config, c.drive.Reader(), "/EFI/BOOT/x64");
    const std::vector<std::string> lines = Lines(copy.text);
    // Stops the test before lines[1] and lines.begin() + 2 are used on a copy shorter than two
    // lines.
    ASSERT_GE(lines.size(), 2u);
    // The folder gains a trailing '/'; the first line is not checked.
    EXPECT_EQ(lines[1], "PATH /EFI/BOOT/x64/");
    // Prints the whole copy on a mismatch so the lines around a difference can be seen.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.lines) << copy.text;
    EXPECT_EQ(copy.modules, c.modules);
    EXPECT_EQ(copy.missing_includes, c.missing);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Configs, EfiConfigTest, testing::Values(
    Case{"RelativeKernelAndInitrdsFromTheRoot",
         {{"/syslinux.cfg", "UI menu.c32\nLABEL a\n  KERNEL vmlinuz\n  APPEND initrd=initrd.gz,b.img quiet\n"}},
         "/syslinux.cfg",
         {"UI menu.c32", "LABEL a", "  KERNEL /vmlinuz", "  APPEND initrd=/initrd.gz,/b.img quiet"},
         {"menu.c32"}, {}},
    Case{"NamesResolveAgainstTheConfigsFolder",
         {{"/boot/isolinux/isolinux.cfg", "DEFAULT vesamenu.c32\nLABEL x\nLINUX vmlinuz\nINITRD ../initrd.gz\n"
                                          "MENU BACKGROUND splash.png\nMENU BACKGROUND #c0ffee\nF1 help.txt\n"}},
         "/boot/isolinux/isolinux.cfg",
         {"DEFAULT vesamenu.c32", "LABEL x", "LINUX /boot/isolinux/vmlinuz", "INITRD /boot/initrd.gz",
          "MENU BACKGROUND /boot/isolinux/splash.png", "MENU BACKGROUND #c0ffee", "F1 /boot/isolinux/help.txt"},
         {"vesamenu.c32"}, {}},
    Case{"ModulesLoseTheirFolderAndPathGoes",
         {{"/syslinux.cfg", "PATH /isolinux/\nUI sub/menu\nLABEL r\nCOM32 /isolinux/reboot.c32\nLABEL c\nKERNEL chain.c32 hd0\n"}},
         "/syslinux.cfg",
         {"# PATH /isolinux/", "UI menu.c32", "LABEL r", "COM32 reboot.c32", "LABEL c", "KERNEL chain.c32 hd0"},
         {"menu.c32", "reboot.c32", "chain.c32"}, {}},
    Case{"IncludesAreWrittenInAndTaggedOnesBecomeSubmenus",
         {{"/syslinux.cfg", "INCLUDE /isolinux/txt.cfg\nMENU INCLUDE more.cfg More\nINCLUDE gone.cfg\n"},
          {"/isolinux/txt.cfg", "LABEL t\nKERNEL /isolinux/linux\n"},
          {"/more.cfg", "LABEL m\nKERNEL memtest\n"}},
         "/syslinux.cfg",
         {"LABEL t", "KERNEL /isolinux/linux", "MENU BEGIN More", "LABEL m", "KERNEL /memtest", "MENU END"},
         {}, {"/gone.cfg"}},
    Case{"AMenuModulesConfigurationsFromTheBiosFolder",
         {{"/isolinux/isolinux.cfg", "UI menu.c32\nLABEL more\nKERNEL vesamenu.c32\nAPPEND more.cfg ~\n"
                                     "LABEL k\nKERNEL vmlinuz\nAPPEND initrd=i.gz\n"}},
         "/isolinux/isolinux.cfg",
         {"UI menu.c32", "LABEL more", "KERNEL vesamenu.c32", "APPEND /isolinux/more.cfg ~", "LABEL k",
          "KERNEL /isolinux/vmlinuz", "APPEND initrd=/isolinux/i.gz"},
         {"menu.c32", "vesamenu.c32"}, {}},
    Case{"HelpTextStaysAsWritten",
         {{"/syslinux.cfg", "LABEL h\n  TEXT HELP\n  KERNEL is a word here\n  ENDTEXT\nKERNEL k\n"}},
         "/syslinux.cfg",
         {"LABEL h", "  TEXT HELP", "  KERNEL is a word here", "  ENDTEXT", "KERNEL /k"},
         {}, {}},
    Case{"TheConfigurationAConfigLabelMovesTo",
         {{"/syslinux.cfg", "DEFAULT go\nLABEL go\nCONFIG /boot/real.cfg /boot/\n"},
          {"/boot/real.cfg", "LABEL r\nKERNEL vmlinuz\nAPPEND -\n"}},
         "/syslinux.cfg",
         {"LABEL r", "KERNEL /boot/vmlinuz", "APPEND -"},
         {}, {}}),
    [](const testing::TestParamInfo<Case>& p) { return p.param.name; });
// clang-format on

}  // namespace
}  // namespace brinlo
