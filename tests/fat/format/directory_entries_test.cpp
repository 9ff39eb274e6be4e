// Directory entries byte by byte, for what mtools cannot show: characters
// beyond U+FFFF, names that fill their last long-name record, times.
#include "fat/format/directory_entries.h"

#include <gtest/gtest.h>

namespace brinlo::fat {
namespace {

// Reads a little-endian value of size bytes, from the highest byte down, so each earlier byte
// lands lower: b[26] = 0x45 and b[27] = 0x23 give 0x2345.
std::uint32_t Le(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[at + i];
    return value;
}

// The units of one long-name record, in order.
std::u16string RecordUnits(const std::vector<std::uint8_t>& bytes, std::size_t record) {
    std::u16string units;
    // A long-name record holds its 13 UTF-16 units, two bytes each, at these offsets: five from 1,
    // six from 14 and two from 28, between the order byte, attribute, checksum and cluster fields.
    for (const std::size_t at : {1u, 3u, 5u, 7u, 9u, 14u, 16u, 18u, 20u, 22u, 24u, 28u, 30u}) {
        units += static_cast<char16_t>(Le(bytes, record * kDirEntryBytes + at, 2));
    }
    return units;
}

// Copies the literal's 11 characters and drops its terminating zero.
ShortName Short(const char (&text)[12]) {
    ShortName name;
    std::copy(text, text + 11, name.begin());
    return name;
}

TEST(FatDirectoryTest, CharactersBeyondTheBasicPlaneAreSurrogatePairs) {
    // The 4-byte UTF-8 character becomes a surrogate pair, so it and the four ASCII characters
    // make 6 units.
    const auto units = LongNameUnits("\xF0\x9F\x98\x80.txt");
    ASSERT_TRUE(units) << units.error();
    EXPECT_EQ(*units, u"\U0001F600.txt");
    EXPECT_EQ(units->size(), 6u);

    std::vector<std::uint8_t> folder;
    // After the attribute come 0x12345 and a size of 5; both are checked below in the short entry.
    AppendEntry(folder, {*units, Short("_       TXT"), kAttrArchive, 0x12345, 5, {}});
    ASSERT_EQ(folder.size(), 2 * kDirEntryBytes);
    EXPECT_EQ(folder[0], 0x41);  // the first and last record
    EXPECT_EQ(folder[11], 0x0F);
    EXPECT_EQ(folder[13], 0xDB);  // as mtools computes it for this short name
    // The 6 units, one zero ending the name, then six 0xFFFF fill the 13 slots.
    EXPECT_EQ(RecordUnits(folder, 0),
              std::u16string(u"\U0001F600.txt") + u'\0' + std::u16string(6, u'\xFFFF'));
    // The short entry follows at byte 32; 0x12345 is split, with its high half at offset 20 and
    // its low half at 26.
    EXPECT_EQ(Le(folder, 32 + 20, 2), 0x1u);
    EXPECT_EQ(Le(folder, 32 + 26, 2), 0x2345u);
    EXPECT_EQ(Le(folder, 32 + 28, 4), 5u);
    EXPECT_EQ(folder[32 + 11], kAttrArchive);
}

TEST(FatDirectoryTest, ANameOfWholeRecordsHasNoEndMark) {
    const std::u16string name = u"twenty-six-characters-long";
    std::vector<std::uint8_t> folder;
    AppendEntry(folder, {name, Short("TWENTY~1   "), kAttrArchive, 0, 0, {}});
    ASSERT_EQ(folder.size(), 3 * kDirEntryBytes);
    // 26 units fill two records exactly; records are stored last part first, so record 0 has order
    // 2 with the 0x40 last flag and holds units 13 to 25.
    EXPECT_EQ(folder[0], 0x42);
    EXPECT_EQ(folder[32], 0x01);
    EXPECT_EQ(RecordUnits(folder, 0), name.substr(13));
    EXPECT_EQ(RecordUnits(folder, 1), name.substr(0, 13));
    // EntrySlots counts the long records, at 13 units each rounded up, plus the short entry: 26
    // gives 2 + 1, 0 gives the short entry alone, and 255 gives 20 + 1.
    EXPECT_EQ(EntrySlots(name.size()), 3u);
    EXPECT_EQ(EntrySlots(0), 1u);
    EXPECT_EQ(EntrySlots(255), 21u);
}

TEST(FatDirectoryTest, LongNamesFatCannotHoldAreRefused) {
    // Refused: empty and dot names, characters FAT forbids, a control character, a trailing dot or
    // space, malformed UTF-8 sequences, and 256 characters.
    const std::vector<std::string> refused{"",
                                           ".",
                                           "..",
                                           "a:b",
                                           "a*",
                                           "a?",
                                           "a\\b",
                                           "a|b",
                                           "a<b",
                                           "a\"",
                                           "tab\there",
                                           "dot.",
                                           "space ",
                                           "\xC0\xAF",
                                           "\xED\xA0\x80",
                                           "\xF4\x90\x80\x80",
                                           "\xE4\xB8",
                                           std::string(256, 'n')};
    for (const std::string& name : refused) EXPECT_FALSE(LongNameUnits(name)) << name;
    // Accepted: a leading dot or space, the extra characters long names allow, non-ASCII text,
    // exactly 255 characters, and DEL.
    const std::vector<std::string> taken{
        ".hidden", "a b", "a+b,c;d=e[f]", "中文", std::string(255, 'n'), " leading", "\x7F"};
    for (const std::string& name : taken) EXPECT_TRUE(LongNameUnits(name)) << name;
}

TEST(FatDirectoryTest, TimesAreLocalAndHeldToWhatFatCanShow) {
    const std::time_t when = 1623760501;  // an odd second in June 2021
    std::tm local{};
    ASSERT_NE(::localtime_r(&when, &local), nullptr);
    // 250,000,000 ns adds 25 centiseconds; the odd second, which the 2-second time field drops,
    // comes back as 100 more.
    const FatTime time = ToFatTime(when, 250'000'000);
    EXPECT_EQ(time.date, ((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    EXPECT_EQ(time.time, (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    EXPECT_EQ(time.centiseconds, (local.tm_sec % 2) * 100 + 25);

    // Times before 1980 are held to 1980-01-01 at midnight.
    EXPECT_EQ(ToFatTime(0).date, (1 << 5) | 1);  // 1980-01-01
    EXPECT_EQ(ToFatTime(0).time, 0);
    // Past the last year the 7-bit field holds, 1980 + 127, the date is held to 31 December of
    // that year.
    const FatTime late = ToFatTime(std::time_t{7'000'000'000});  // in 2191
    EXPECT_EQ(late.date, (127 << 9) | (12 << 5) | 31);
}

TEST(FatDirectoryTest, DotsPointAtTheFolderAndItsParent) {
    std::vector<std::uint8_t> folder;
    // Cluster 7 for the folder itself and 0 for its parent.
    AppendDots(folder, 7, 0, {});
    ASSERT_EQ(folder.size(), 2 * kDirEntryBytes);
    EXPECT_EQ(std::string(folder.begin(), folder.begin() + 11), ".          ");
    EXPECT_EQ(std::string(folder.begin() + 32, folder.begin() + 43), "..         ");
    EXPECT_EQ(folder[11], kAttrFolder);
    // Offset 26 holds the low half of each entry's cluster.
    EXPECT_EQ(Le(folder, 26, 2), 7u);
    EXPECT_EQ(Le(folder, 32 + 26, 2), 0u);
}

}  // namespace
}  // namespace brinlo::fat
