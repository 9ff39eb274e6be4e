/*
 * Tests how modules for the SYSLINUX loader are recognised and how the libraries they name are
 * read. ClassifyModule runs over a table of crafted byte strings, each tagged with the format it
 * must give. ElfNeededLibraries runs on crafted ELF images from the support helpers, on the host's
 * installed modules when there are any, and on copies that are cut short or broken one byte or one
 * field at a time. The shared rule lives in ExpectEveryPrefixIsSafe and
 * ExpectEveryDamagedByteIsSafe: a read either returns a list or returns a non-empty reason. Host
 * tests skip themselves when the modules cannot be found.
 */
#include "core/syslinux_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "tests/core/drive_files.h"
#include "tests/support/elf_image.h"

namespace brinlo {
namespace {

using test::ElfImage;
using test::HostModule;
using test::MakeCom32Module;
using test::MakeElfModule;
using test::Put16;
using test::Put32;

// Builds a byte string from values 0 to 255, one char per value, so a case can spell its bytes as
// numbers.
std::string Hex(std::initializer_list<unsigned> values) {
    std::string out;
    for (const unsigned v : values) out += static_cast<char>(v);
    return out;
}

// One row of the classification table: a printable name, the module's bytes and the format
// ClassifyModule must return for them.
struct FormatCase {
    std::string name;
    std::string bytes;
    ModuleFormat format;
};

// Lets gtest print a failing case by its name instead of dumping its raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class ClassifyModuleTest : public testing::TestWithParam<FormatCase> {};

TEST_P(ClassifyModuleTest, TellsTheGenerationFromTheBytes) {
    // Only the bytes decide the format; no file name or extension is passed in.
    EXPECT_EQ(ClassifyModule(AsBytes(GetParam().bytes)), GetParam().format);
}

// Starts from a valid one-library ELF module and overwrites one byte, so each case breaks exactly
// one header field; in the ELF32 header, offset 4 is the class, 5 the data encoding, 16 the object
// type and 18 the machine.
std::string WithElfField(std::size_t at, unsigned value) {
    std::string bytes = MakeElfModule({"libutil.c32"}).bytes;
    bytes[at] = static_cast<char>(value);
    return bytes;
}

// The fixed seed gives the same bytes on every run with the same standard library; the tests below
// use 4096 bytes with seed 7 and 100 bytes with seed 3.
std::string RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(byte(generator));
    // Neither the ELF nor the COM32 magic can start it.
    out[0] = '\x42';
    return out;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Crafted, ClassifyModuleTest,
    testing::Values(
        FormatCase{"Empty", "", ModuleFormat::kEmpty},
        FormatCase{"Com32r", MakeCom32Module(), ModuleFormat::kCom32},
        FormatCase{"Com32rMagicAlone", Hex({0xb8, 0xfe, 0x4c, 0xcd, 0x21}), ModuleFormat::kCom32},
        FormatCase{"OldFixedAddressCom32", Hex({0xb8, 0xff, 0x4c, 0xcd, 0x21, 0x90}),
                   ModuleFormat::kCom32},
        FormatCase{"MagicCutShort", Hex({0xb8, 0xfe, 0x4c, 0xcd}), ModuleFormat::kUnknown},
        FormatCase{"OtherExitCode", Hex({0xb8, 0xfd, 0x4c, 0xcd, 0x21}), ModuleFormat::kUnknown},
        FormatCase{"DosComboot", Hex({0xb4, 0x4c, 0xcd, 0x21}), ModuleFormat::kUnknown},
        FormatCase{"Elf32I386SharedObject", MakeElfModule({}).bytes, ModuleFormat::kElf},
        FormatCase{"ElfHeaderCutShort", MakeElfModule({}).bytes.substr(0, 51),
                   ModuleFormat::kUnknown},
        FormatCase{"Elf64", WithElfField(4, 2), ModuleFormat::kUnknown},
        FormatCase{"ElfBigEndian", WithElfField(5, 2), ModuleFormat::kUnknown},
        FormatCase{"ElfExecutable", WithElfField(16, 2), ModuleFormat::kUnknown},
        FormatCase{"ElfX86_64", WithElfField(18, 62), ModuleFormat::kUnknown},
        FormatCase{"WindowsProgram", "MZ\x90\x00\x03\x00\x00\x00", ModuleFormat::kUnknown},
        FormatCase{"ConfigText", "UI menu.c32\n", ModuleFormat::kUnknown},
        FormatCase{"Random", RandomBytes(4096, 7), ModuleFormat::kUnknown},
        FormatCase{"OneZeroByte", std::string(1, '\0'), ModuleFormat::kUnknown}),
    [](const testing::TestParamInfo<FormatCase>& p) { return p.param.name; });
// clang-format on

class HostModulesTest : public testing::Test {
protected:
    // Reports an unreadable module as a failure but still returns an empty string, so a loop over
    // several modules goes on to the next one instead of stopping.
    std::string Load(const std::string& name) {
        const auto bytes = HostModule(name);
        if (!bytes) ADD_FAILURE() << "cannot read " << name;
        return bytes.value_or("");
    }

    void SetUp() override {
        // Skips every test of this fixture when menu.c32 cannot be read, taking that as a host
        // without modules; any other module that is missing then fails through Load.
        if (!HostModule("menu.c32")) GTEST_SKIP() << "no SYSLINUX 6 modules on this host";
    }
};

TEST_F(HostModulesTest, RealModulesAreElf) {
    for (const char* name :
         {"menu.c32", "vesamenu.c32", "libutil.c32", "libcom32.c32", "chain.c32", "ldlinux.c32"}) {
        // The module name is streamed so that a failure says which file was not ELF.
        EXPECT_EQ(ClassifyModule(AsBytes(Load(name))), ModuleFormat::kElf) << name;
    }
}

TEST_F(HostModulesTest, ReadsTheLibrariesRealModulesName) {
    struct Expected {
        const char* module;
        std::vector<std::string> needed;
    };
    // Debian's menu.c32 names only libutil.c32; what else it calls the
    // loader's core provides.
    const std::vector<Expected> table{
        {"menu.c32", {"libutil.c32"}},
        {"vesamenu.c32", {"libutil.c32", "libcom32.c32"}},
        {"hdt.c32", {"libutil.c32", "libgpl.c32", "libcom32.c32", "libmenu.c32"}},
        {"libmenu.c32", {"libutil.c32", "libcom32.c32"}},
        {"libcom32.c32", {}},
        {"libutil.c32", {}},
    };
    // Lists compare in order, so names must come back in the order the module gives them; the
    // ASSERT ends the whole test at the first module that cannot be read.
    for (const Expected& e : table) {
        const auto needed = ElfNeededLibraries(AsBytes(Load(e.module)));
        ASSERT_TRUE(needed) << e.module << ": " << needed.error();
        EXPECT_EQ(*needed, e.needed) << e.module;
    }
}

// A prefix either holds everything the answer depends on, and then gives
// the whole answer, or gives a reason.
void ExpectEveryPrefixIsSafe(const std::string& bytes) {
    // The whole image must read first, and every prefix is then compared with that answer.
    const auto full = ElfNeededLibraries(AsBytes(bytes));
    ASSERT_TRUE(full) << full.error();
    std::size_t answered = 0;
    // Sizes run from 0 to the full length, so bytes.size() + 1 prefixes are tried, the empty one
    // and the whole image among them.
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
        const auto result = ElfNeededLibraries(AsBytes(bytes).first(size));
        if (result) {
            ++answered;
            ASSERT_EQ(*result, *full) << "prefix of " << size << " bytes";
        } else {
            ASSERT_FALSE(result.error().empty());
        }
    }
    // At least one prefix must answer, and because answered must stay below size while size + 1
    // prefixes are tried, at least two must fail.
    EXPECT_GE(answered, 1u);
    EXPECT_LT(answered, bytes.size());
}

TEST_F(HostModulesTest, EveryPrefixOfARealModuleGivesAnAnswerOrAReason) {
    ExpectEveryPrefixIsSafe(Load("menu.c32"));
    ExpectEveryPrefixIsSafe(Load("vesamenu.c32"));
}

// Any single damaged byte still gives a list or a reason.
void ExpectEveryDamagedByteIsSafe(const std::string& bytes) {
    // One working copy is damaged in place and each byte is put back after its three trials, so
    // every call sees exactly one changed byte; that makes three reads per byte of the module.
    std::string damaged = bytes;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (const unsigned value : {0x00u, 0xffu, 0x80u}) {
            damaged[at] = static_cast<char>(value);
            const auto result = ElfNeededLibraries(AsBytes(damaged));
            // A success is not compared with the undamaged answer, since a changed byte may not
            // affect the list; only a failure's reason is checked.
            if (!result) {
                ASSERT_FALSE(result.error().empty());
            }
        }
        damaged[at] = bytes[at];
    }
}

TEST_F(HostModulesTest, DamagedCopiesOfARealModuleGiveAnAnswerOrAReason) {
    ExpectEveryDamagedByteIsSafe(Load("menu.c32"));
}

// The EFI loaders' modules: i386 for efi32, x86-64 for efi64, with the same
// libraries as the BIOS ones, read the same way.
TEST(EfiModulesTest, ReadsTheLibrariesOfBothEfiBuilds) {
    for (const char* set : {"efi32", "efi64"}) {
        // Reads from a fixed path on the host instead of through HostModule, one folder per EFI
        // build.
        const std::filesystem::path dir = std::filesystem::path("/usr/lib/syslinux/modules") / set;
        std::ifstream in(dir / "vesamenu.c32", std::ios::binary);
        // GTEST_SKIP returns from the test body, so a missing efi32 set also leaves efi64
        // unchecked.
        if (!in) GTEST_SKIP() << "no " << set << " modules on this host (package syslinux-efi)";
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const auto needed = ElfNeededLibraries(AsBytes(bytes));
        ASSERT_TRUE(needed) << set << ": " << needed.error();
        // Both builds must give the same two names, in the same order, as the BIOS vesamenu.c32 in
        // the table above.
        EXPECT_EQ(*needed, (std::vector<std::string>{"libutil.c32", "libcom32.c32"})) << set;
        ExpectEveryPrefixIsSafe(bytes);
    }
}

// Crafted modules with zero, one and three needed libraries must read back exactly, in the order
// they were written.
TEST(ElfNeededLibrariesTest, ReadsCraftedModules) {
    for (const std::vector<std::string>& needed :
         {std::vector<std::string>{}, std::vector<std::string>{"libutil.c32"},
          std::vector<std::string>{"libutil.c32", "libcom32.c32", "libmenu.c32"}}) {
        const auto result = ElfNeededLibraries(AsBytes(MakeElfModule(needed).bytes));
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, needed);
    }
    // The prefix and damage checks also run on a crafted two-library module, so they still run on
    // hosts without modules.
    ExpectEveryPrefixIsSafe(MakeElfModule({"libutil.c32", "libcom32.c32"}).bytes);
    ExpectEveryDamagedByteIsSafe(MakeElfModule({"libutil.c32", "libcom32.c32"}).bytes);
}

TEST(ElfNeededLibrariesTest, RefusesWhatIsNotAnElfModule) {
    for (const std::string& bytes : {std::string(), MakeCom32Module(), RandomBytes(100, 3),
                                     MakeElfModule({}).bytes.substr(0, 40)}) {
        // The ELF case is cut to 40 bytes, short of the 52-byte ELF32 header.
        EXPECT_FALSE(ElfNeededLibraries(AsBytes(bytes)));
    }
}

// Offset 44 in the ELF32 header is the program header count; at 1 the dynamic segment's header is
// never reached, and the module counts as needing nothing instead of as damaged.
TEST(ElfNeededLibrariesTest, AModuleWithoutDynamicSegmentNeedsNothing) {
    ElfImage image = MakeElfModule({"libutil.c32"});
    Put16(image.bytes, 44, 1);  // only the PT_LOAD is left
    const auto result = ElfNeededLibraries(AsBytes(image.bytes));
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result->empty());
}

// One way to break an image: a name for the test and a function that edits the crafted ElfImage in
// place.
struct Damage {
    std::string name;
    void (*apply)(ElfImage&);
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedElfTest : public testing::TestWithParam<Damage> {};

TEST_P(DamagedElfTest, GivesAReason) {
    // The cases below edit ELF32 fields: offset 28 is the program header table, 42 the entry size
    // and 44 the count; the second program header starts at 84, with its file offset at +4 and its
    // file size at +16; dynamic entries are 8 bytes each, a tag followed by a value.
    ElfImage image = MakeElfModule({"libutil.c32", "libcom32.c32"});
    GetParam().apply(image);
    const auto result = ElfNeededLibraries(AsBytes(image.bytes));
    // If the read succeeds when it should not, the message says how many names it read.
    ASSERT_FALSE(result) << "read " << result->size() << " names";
    EXPECT_FALSE(result.error().empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Fields, DamagedElfTest,
    testing::Values(
        Damage{"ProgramHeadersFarAway", [](ElfImage& i) { Put32(i.bytes, 28, 0xfffffff0u); }},
        Damage{"ProgramHeadersPastTheEnd",
               [](ElfImage& i) { Put32(i.bytes, 28, static_cast<std::uint32_t>(i.bytes.size() - 8)); }},
        Damage{"ManyProgramHeaders", [](ElfImage& i) { Put16(i.bytes, 44, 0xffff); }},
        Damage{"TinyProgramHeaderEntries", [](ElfImage& i) { Put16(i.bytes, 42, 8); }},
        Damage{"DynamicFarAway", [](ElfImage& i) { Put32(i.bytes, 84 + 4, 0xfffffff8u); }},
        Damage{"DynamicTooLong", [](ElfImage& i) { Put32(i.bytes, 84 + 16, 0xffffffffu); }},
        Damage{"NoTerminatingEntry",
               [](ElfImage& i) { Put32(i.bytes, 84 + 16, 8 * 4); }},
        Damage{"NoStringTable",
               [](ElfImage& i) { Put32(i.bytes, i.dynamic_offset + 2 * 8, 99); }},
        Damage{"StringTableOutsideTheLoad",
               [](ElfImage& i) { Put32(i.bytes, i.dynamic_offset + 2 * 8 + 4, 0x100000u); }},
        Damage{"StringTableTooLong",
               [](ElfImage& i) { Put32(i.bytes, i.dynamic_offset + 3 * 8 + 4, 0xffffffffu); }},
        Damage{"NameOutsideTheStringTable",
               [](ElfImage& i) { Put32(i.bytes, i.dynamic_offset + 4, 0x7fffffffu); }},
        Damage{"NameNotTerminated", [](ElfImage& i) {
                   // Shrink the table to end inside the last name.
                   Put32(i.bytes, i.dynamic_offset + 3 * 8 + 4,
                         static_cast<std::uint32_t>(i.strtab_size - 2));
               }},
        Damage{"LoadSegmentTooShort", [](ElfImage& i) {
                   // The first program header starts at 52, right after the ELF32 header, and +16
                   // is its file size; the load is made to end 3 bytes into the string table, so
                   // the names lie past what it holds.
                   Put32(i.bytes, 52 + 16, static_cast<std::uint32_t>(i.strtab_offset + 3));
               }}),
    [](const testing::TestParamInfo<Damage>& p) { return p.param.name; });
// clang-format on

}  // namespace
}  // namespace brinlo
