/*
 * Checks the rules for storing a UTF-8 name on FAT: whether CheckFatName accepts it or which
 * single fault it reports, how many UTF-16 units and directory records the name takes, and the key
 * under which two names clash. Each table of cases feeds one parameterized test that prints the
 * input in brackets on failure, so blanks at its ends show. Cases sit on the edges: 255 against
 * 256 units, four-byte characters counting as two units, malformed bytes, and case pairs Windows
 * keeps apart though plain Unicode folds them.
 */
#include "core/fat_names.h"

#include <gtest/gtest.h>

#include <string>

namespace brinlo {
namespace {

// Builds names by characters rather than bytes: Repeat("中", 256) is 768 bytes but 256 UTF-16
// units; times of zero gives an empty string.
std::string Repeat(std::string_view part, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

// Four bytes in UTF-8, so 127 of them plus "a" reach 255 units while 128 reach 256.
const std::string kEmoji = "\xf0\x9f\x98\x80";  // U+1F600, two UTF-16 units

struct NameCase {
    std::string name;
    // The one fault expected; kNone when the name may be stored.
    NameFault fault;
};

class CheckFatNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(CheckFatNameTest, FindsTheFault) {
    EXPECT_EQ(CheckFatName(GetParam().name), GetParam().fault)
        << "name: [" << GetParam().name << "]";
}

// Length counts UTF-16 units, not bytes: 255 copies of 中 pass at 765 bytes. A device name matches
// only the whole part before the first dot, in any case, with blanks before the dot ignored and a
// superscript digit counting as a digit, so COM10, CONSOLE, con-x.txt and xcon.txt pass.
// Full-width letters and colon pass, as they are not the ASCII forms.
INSTANTIATE_TEST_SUITE_P(
    Names, CheckFatNameTest,
    testing::Values(
        NameCase{"readme.txt", NameFault::kNone}, NameCase{"中文文件名.txt", NameFault::kNone},
        NameCase{kEmoji + ".png", NameFault::kNone}, NameCase{".hidden", NameFault::kNone},
        NameCase{" leading blank", NameFault::kNone}, NameCase{"a.b.c", NameFault::kNone},
        NameCase{"CONSOLE", NameFault::kNone}, NameCase{"COM10", NameFault::kNone},
        NameCase{"LPT0", NameFault::kNone}, NameCase{"con-x.txt", NameFault::kNone},
        NameCase{"xcon.txt", NameFault::kNone}, NameCase{"Ａ：Ｂ", NameFault::kNone},
        NameCase{"", NameFault::kEmpty}, NameCase{"a:b.txt", NameFault::kForbiddenCharacter},
        NameCase{"a*b", NameFault::kForbiddenCharacter},
        NameCase{"why?", NameFault::kForbiddenCharacter},
        NameCase{"say \"hi\"", NameFault::kForbiddenCharacter},
        NameCase{"<a>", NameFault::kForbiddenCharacter},
        NameCase{"a|b", NameFault::kForbiddenCharacter},
        NameCase{"a\\b", NameFault::kForbiddenCharacter},
        NameCase{"a/b", NameFault::kForbiddenCharacter},
        NameCase{"tab\there", NameFault::kForbiddenCharacter},
        NameCase{"bell\x07", NameFault::kForbiddenCharacter},
        NameCase{"del\x7f", NameFault::kForbiddenCharacter},
        NameCase{"CON", NameFault::kReservedDevice},
        NameCase{"con.txt", NameFault::kReservedDevice},
        NameCase{"LPT9.log", NameFault::kReservedDevice},
        NameCase{"Aux", NameFault::kReservedDevice}, NameCase{"prn", NameFault::kReservedDevice},
        NameCase{"nul.tar.gz", NameFault::kReservedDevice},
        NameCase{"com1", NameFault::kReservedDevice},
        NameCase{"NUL .txt", NameFault::kReservedDevice},
        NameCase{"COM\u00b9.txt", NameFault::kReservedDevice},
        NameCase{"notes ", NameFault::kTrailingDotOrBlank},
        NameCase{"readme.", NameFault::kTrailingDotOrBlank},
        NameCase{"...", NameFault::kTrailingDotOrBlank},
        NameCase{"中文 .", NameFault::kTrailingDotOrBlank},
        NameCase{"bad\xff.txt", NameFault::kNotUtf8},
        NameCase{"\xc0\xaf", NameFault::kNotUtf8},          // overlong '/'
        NameCase{"\xe0\x80\xaf", NameFault::kNotUtf8},      // overlong '/'
        NameCase{"\xf0\x82\x82\xac", NameFault::kNotUtf8},  // overlong euro sign
        NameCase{"\xed\xa0\x80", NameFault::kNotUtf8},      // a surrogate
        NameCase{"\xf4\x90\x80\x80", NameFault::kNotUtf8},  // past U+10FFFF
        NameCase{"\xf8\x88\x80\x80\x80", NameFault::kNotUtf8},
        NameCase{"cut\xe4\xb8", NameFault::kNotUtf8}, NameCase{"\x80stray", NameFault::kNotUtf8},
        NameCase{std::string(255, 'a'), NameFault::kNone},
        NameCase{std::string(256, 'a'), NameFault::kTooLong},
        NameCase{Repeat("中", 255), NameFault::kNone},
        NameCase{Repeat("中", 256), NameFault::kTooLong},
        NameCase{Repeat(kEmoji, 127) + "a", NameFault::kNone},
        NameCase{Repeat(kEmoji, 128), NameFault::kTooLong}));

struct UnitsCase {
    std::string text;
    // Expected count: one per character below U+10000, two for one above it.
    std::size_t units;
};

class Utf16UnitsTest : public testing::TestWithParam<UnitsCase> {};

TEST_P(Utf16UnitsTest, CountsWhatALongNameHolds) {
    EXPECT_EQ(Utf16Units(GetParam().text), GetParam().units) << "[" << GetParam().text << "]";
}

// Worked: "a" + kEmoji + "b" is 1 + 2 + 1 = 4, and "a\xe4\xb8" is 'a' plus its two cut bytes, 3.
INSTANTIATE_TEST_SUITE_P(Texts, Utf16UnitsTest,
                         testing::Values(UnitsCase{"", 0}, UnitsCase{"abc", 3},
                                         UnitsCase{"中文", 2}, UnitsCase{"Ä", 1},
                                         UnitsCase{kEmoji, 2}, UnitsCase{"a" + kEmoji + "b", 4},
                                         // each malformed byte as one unit
                                         UnitsCase{"\xff", 1}, UnitsCase{"\xed\xa0\x80", 3},
                                         UnitsCase{"a\xe4\xb8", 3}));

struct KeyCase {
    std::string first;
    std::string second;
    // Whether the two names must get equal keys, that is, clash on FAT.
    bool clash;
};

class FatCompareKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(FatCompareKeyTest, EqualKeysAreAClash) {
    const KeyCase& c = GetParam();
    // Only key equality is checked, so these cases hold whatever exact form the key takes.
    EXPECT_EQ(FatCompareKey(c.first) == FatCompareKey(c.second), c.clash)
        << "[" << c.first << "] and [" << c.second << "]";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Pairs, FatCompareKeyTest,
    testing::Values(
        KeyCase{"README.TXT", "readme.txt", true}, KeyCase{"notes ", "notes", true},
        KeyCase{"readme.", "readme", true}, KeyCase{"a. . ", "A", true},
        KeyCase{"Ä", "ä", true}, KeyCase{"ΑΒΓ", "αβγ", true}, KeyCase{"ＡＢ", "ａｂ", true},
        KeyCase{"Ÿ", "ÿ", true}, KeyCase{"Ā", "ā", true}, KeyCase{"Ł", "ł", true},
        KeyCase{"Ž", "ž", true}, KeyCase{"ΣΑΣ", "σας", true}, KeyCase{"Ά", "ά", true},
        KeyCase{"Ώ", "ώ", true}, KeyCase{"Ϣ", "ϣ", true}, KeyCase{"Ё", "ё", true},
        KeyCase{"ЖУК", "жук", true}, KeyCase{"Ѣ", "ѣ", true}, KeyCase{"Ӂ", "ӂ", true},
        KeyCase{"Ӏ", "ӏ", true}, KeyCase{"Ґ", "ґ", true},
        KeyCase{"中文.TXT", "中文.txt", true}, KeyCase{kEmoji + "A", kEmoji + "a", true},
        KeyCase{"a", "b", false}, KeyCase{"中", "中文", false}, KeyCase{"a b", "ab", false},
        KeyCase{" notes", "notes", false}, KeyCase{"ＡＢ", "AB", false},
        // Windows leaves these pairs apart, unlike plain Unicode.
        KeyCase{"ı", "I", false}, KeyCase{"ſ", "S", false}, KeyCase{"µ", "Μ", false},
        KeyCase{"ß", "SS", false}, KeyCase{"ϐ", "Β", false},
        KeyCase{"\xff", "\xfe", false}, KeyCase{"x\xff", "X\xff", true}));
// clang-format on

TEST(FatCompareKeyTest, AppendsTheSameKeyToWhatIsThere) {
    // Includes bytes that are not UTF-8 and the empty name; in each the prefix must stay and
    // exactly the name's own key follow it.
    for (const std::string name : {"readme.txt", "Ärger. ", "\xff\xfeMix", "ſ.cfg", ""}) {
        std::string out = "/x/";
        AppendFatCompareKey(out, name);
        EXPECT_EQ(out, "/x/" + FatCompareKey(name)) << name;
    }
}

// The key's form: upper case, trailing dots and blanks cut, ß left as one letter rather than
// expanded, full-width letters kept full-width.
TEST(FatCompareKeyTest, UpperCasesAndDropsTheEnd) {
    EXPECT_EQ(FatCompareKey("readme.txt"), "README.TXT");
    EXPECT_EQ(FatCompareKey("straße ."), "STRAßE");
    EXPECT_EQ(FatCompareKey("привет"), "ПРИВЕТ");
    EXPECT_EQ(FatCompareKey("ａｂｃ"), "ＡＢＣ");
}

struct RecordsCase {
    std::string name;
    // Short entry plus one long-name record per 13 UTF-16 units, rounded up.
    std::uint32_t records;
};

class DirectoryEntriesForTest : public testing::TestWithParam<RecordsCase> {};

TEST_P(DirectoryEntriesForTest, CountsTheShortEntryAndEveryLongNameRecord) {
    EXPECT_EQ(DirectoryEntriesFor(GetParam().name), GetParam().records) << GetParam().name;
}

// Worked: 14 units need 2 records of 13 plus the short entry, 3; 255 units need 20 plus 1, 21;
// seven emoji are 14 units, 3. Even README.TXT takes a long-name record.
INSTANTIATE_TEST_SUITE_P(
    Names, DirectoryEntriesForTest,
    testing::Values(RecordsCase{"a", 2}, RecordsCase{"README.TXT", 2},
                    RecordsCase{std::string(13, 'a'), 2}, RecordsCase{std::string(14, 'a'), 3},
                    RecordsCase{std::string(26, 'a'), 3}, RecordsCase{std::string(27, 'a'), 4},
                    RecordsCase{std::string(255, 'a'), 21}, RecordsCase{Repeat("中", 13), 2},
                    RecordsCase{Repeat(kEmoji, 7), 3}));

}  // namespace
}  // namespace brinlo
