// Short names, long-name parts and their decoding, on hand-made entries.
#include "fat/format/entry_names.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace brinlo::fat {
namespace {

using Entry = std::array<std::uint8_t, 32>;

// A 32-byte short entry: 11 name bytes, attribute 0x20 at byte 11, the case flags at byte 12, and
// all else zero.
Entry ShortEntry(const char (&name)[12], std::uint8_t case_flags = 0) {
    Entry e{};
    std::memcpy(e.data(), name, 11);
    e[11] = 0x20;
    e[12] = case_flags;
    return e;
}

// Part `order` (from 1) of `name`, as a long-name entry.
Entry LongEntry(std::u16string_view name, int order, bool last, std::uint8_t checksum) {
    static constexpr std::size_t kOffsets[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    Entry e{};
    // The part number sits in the low bits, and 0x40 marks the part that holds the name's end,
    // which is stored first.
    e[0] = static_cast<std::uint8_t>(order | (last ? 0x40 : 0));
    e[11] = 0x0F;
    e[13] = checksum;
    for (std::size_t i = 0; i < 13; ++i) {
        const std::size_t index = static_cast<std::size_t>(order - 1) * 13 + i;
        // Past the name comes one zero unit, then 0xFFFF fill to the end of the record.
        const char16_t unit = index < name.size() ? name[index] : index == name.size() ? 0 : 0xFFFF;
        e[kOffsets[i]] = static_cast<std::uint8_t>(unit & 0xFF);
        e[kOffsets[i] + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
    return e;
}

TEST(FatNamesTest, ShortNamesFollowTheCaseFlags) {
    struct Case {
        Entry entry;
        std::string text;
    };
    // Flag 0x08 lowercases the base and 0x10 the extension; trailing spaces are dropped, and a
    // blank extension leaves no dot.
    const Case cases[] = {
        {ShortEntry("README  TXT"), "README.TXT"},
        {ShortEntry("README  TXT", 0x08), "readme.TXT"},
        {ShortEntry("README  TXT", 0x10), "README.txt"},
        {ShortEntry("README  TXT", 0x18), "readme.txt"},
        {ShortEntry("MAKEFILE   ", 0x18), "makefile"},
        {ShortEntry("A_1~2   C32", 0x18), "a_1~2.c32"},
        // 0x05 stands for a first byte 0xE5, here a GBK lead byte.
        {ShortEntry("\x05"
                    "B      TXT"),
         "錌.TXT"},
        {ShortEntry("\xD6\xD0\xCE\xC4    TXT", 0x10), "中文.txt"},
        // Not GBK: a lead byte without its trail.
        {ShortEntry("\xD6       TXT"), "\xEF\xBF\xBD.TXT"},
    };
    // Non-ASCII bytes are read as GBK, and bytes that cannot be decoded become U+FFFD, written as
    // EF BF BD.
    for (const Case& c : cases) EXPECT_EQ(ShortNameText(c.entry), c.text);
}

TEST(FatNamesTest, Utf16BecomesUtf8) {
    struct Case {
        std::u16string units;
        std::string text;
    };
    const Case cases[] = {
        {u"syslinux.cfg", "syslinux.cfg"},
        {u"说明文件.txt", "说明文件.txt"},
        {u"é", "é"},
        {u"😀", "😀"},
        {std::u16string(1, char16_t{0xD83D}) + u"x", "\xEF\xBF\xBDx"},
        {std::u16string(1, char16_t{0xDE00}), "\xEF\xBF\xBD"},
        {u"", ""},
    };
    // A lone surrogate, whether high before a non-surrogate or low on its own, becomes U+FFFD,
    // while a proper pair joins into one character.
    for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(c.units), c.text);
}

TEST(FatNamesTest, LongNamesNeedAllPartsInOrderAndTheChecksum) {
    const Entry short_entry = ShortEntry("ALONGN~1TXT");
    // The checksum of the 11 name bytes ties each long part to this short entry.
    const std::uint8_t sum = ShortNameChecksum(std::span(short_entry).first<11>());
    const std::u16string name = u"a long name in three parts.txt";  // three parts
    const Entry p3 = LongEntry(name, 3, true, sum);
    const Entry p2 = LongEntry(name, 2, false, sum);
    const Entry p1 = LongEntry(name, 1, false, sum);
    struct Case {
        const char* what;
        std::vector<Entry> parts;
        std::uint8_t checksum;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"whole", {p3, p2, p1}, sum, "a long name in three parts.txt"},
        {"wrong checksum", {p3, p2, p1}, static_cast<std::uint8_t>(sum + 1), std::nullopt},
        {"part missing", {p3, p1}, sum, std::nullopt},
        {"out of order", {p3, p1, p2}, sum, std::nullopt},
        {"no last part", {p2, p1}, sum, std::nullopt},
        {"restarted", {p3, p3, p2, p1}, sum, "a long name in three parts.txt"},
        {"part of another name", {p3, LongEntry(name, 2, false, 1), p1}, sum, std::nullopt},
        {"nothing", {}, sum, std::nullopt},
    };
    for (const Case& c : cases) {
        LongNameParts parts;
        // Parts are fed in stored order, last part first; Take gives a name only when every part
        // from the last down to 1 arrived in sequence with the checksum it is given, and seeing a
        // last part again starts over.
        for (const Entry& e : c.parts) parts.Add(e);
        EXPECT_EQ(parts.Take(c.checksum), c.name) << c.what;
        EXPECT_EQ(parts.Take(c.checksum), std::nullopt) << c.what;  // used up
    }
    // Exactly 13 characters: no terminator, no padding.
    const std::u16string thirteen = u"abcdefghijklm";
    // 13 units fill one part exactly, so LongEntry writes neither the zero nor the fill.
    LongNameParts parts;
    parts.Add(LongEntry(thirteen, 1, true, 7));
    EXPECT_EQ(parts.Take(7), "abcdefghijklm");
}

TEST(FatNamesTest, ChecksumsMatchWhatMtoolsWrites) {
    // Read off long-name entries mtools wrote for these short names.
    const Entry chinese = ShortEntry("__      TXT");
    const Entry smile = ShortEntry("_SMILE  TXT");
    EXPECT_EQ(ShortNameChecksum(std::span(chinese).first<11>()), 0xFB);
    EXPECT_EQ(ShortNameChecksum(std::span(smile).first<11>()), 0xB7);
}

}  // namespace
}  // namespace brinlo::fat
