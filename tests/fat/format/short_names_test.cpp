// Short names: kept when a name already is one, Windows-like forms
// otherwise, unique in the folder however many names share a basis.
#include "fat/format/short_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>

namespace brinlo::fat {
namespace {

// The text of each short name AssignShortNames picks, in input order.
std::vector<std::string> Texts(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const ShortNameChoice& choice : AssignShortNames(names)) {
        out.push_back(ShortNameText(choice.name));
    }
    return out;
}

// Names that are already valid in upper case, punctuation included, are kept as they are and need
// no long name.
TEST(FatShortNamesTest, UpperCase83NamesStayAsTheyAre) {
    const std::vector<std::string> names{"README.TXT", "ISOLINUX", "MENU.C32", "A-B_C~1.X",
                                         "{}!#$%&'.()@"};
    const auto choices = AssignShortNames(names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(ShortNameText(choices[i].name), names[i]);
        EXPECT_FALSE(choices[i].needs_long_name) << names[i];
    }
}

TEST(FatShortNamesTest, PlainShortNameRefusesWhatNeedsALongName) {
    // Lower case, a base over 8 or an extension over 3 characters, several or misplaced dots,
    // spaces, plus signs, non-ASCII and empty names all need a long name.
    for (const char* name : {"readme.txt", "TOOLONGNAME.TXT", "A.LONG", "A.B.C", ".HIDDEN", "NAME.",
                             "A B.TXT", "A+B.TXT", "中文.TXT", ""}) {
        EXPECT_FALSE(PlainShortName(name)) << name;
    }
}

TEST(FatShortNamesTest, OtherNamesGetABasisAndATail) {
    struct Case {
        const char* name;
        const char* short_name;
    };
    const Case cases[] = {
        {"readme.txt", "README.TXT"}, {"package-long-name.tar.gz", "PACKAG~1.GZ"},
        {"中文.txt", "__~1.TXT"},     {".bashrc", "BASHRC~1"},
        {"a b+c.text", "AB_C~1.TEX"}, {"Makefile", "MAKEFILE"},
        {"x.y.z", "XY~1.Z"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> names{c.name};
        // Spaces and leading dots are dropped and other unfit characters become underscores; the
        // basis is cut to six before ~1, the extension is cut to three, and the last dot starts
        // the extension; Makefile still needs a long name because its case differs.
        const auto choice = AssignShortNames(names).front();
        EXPECT_EQ(ShortNameText(choice.name), c.short_name) << c.name;
        EXPECT_TRUE(choice.needs_long_name) << c.name;
    }
}

TEST(FatShortNamesTest, NumberedTailsForAFewThenHashedForms) {
    std::vector<std::string> names;
    for (int i = 1; i <= 6; ++i) names.push_back("document-" + std::to_string(i) + ".text");
    const auto texts = Texts(names);
    EXPECT_EQ(texts[0], "DOCUME~1.TEX");
    EXPECT_EQ(texts[3], "DOCUME~4.TEX");
    // The first four colliding names get ~1 to ~4; from the fifth on, two letters of the basis are
    // followed by four hex digits, and the expression checks only that form, not the digits.
    const std::regex hashed("DO[0-9A-F]{4}~[1-9]\\.TEX");
    EXPECT_TRUE(std::regex_match(texts[4], hashed)) << texts[4];
    EXPECT_TRUE(std::regex_match(texts[5], hashed)) << texts[5];
}

TEST(FatShortNamesTest, RealNamesWinOverGeneratedOnesWhereverTheyStand) {
    // Names that are already short are claimed first wherever they stand, so the long name's
    // generated form skips ~1 and ~2 and lands on ~3; packag~2.gz keeps its letters but needs a
    // long name for its lower case.
    const std::vector<std::string> names{"package-long-name.tar.gz", "PACKAG~1.GZ", "packag~2.gz"};
    const auto choices = AssignShortNames(names);
    EXPECT_EQ(ShortNameText(choices[1].name), "PACKAG~1.GZ");
    EXPECT_FALSE(choices[1].needs_long_name);
    EXPECT_EQ(ShortNameText(choices[2].name), "PACKAG~2.GZ");
    EXPECT_TRUE(choices[2].needs_long_name);
    EXPECT_EQ(ShortNameText(choices[0].name), "PACKAG~3.GZ");
}

TEST(FatShortNamesTest, FourteenThousandCollidingNamesAreAllUniqueAndValid) {
    std::vector<std::string> names;
    // 14000 names that share one basis, far more than the numbered tails cover, force the hashed
    // forms to stay unique.
    for (int i = 0; i < 14000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "package-long-name-number-%06d-extra.deb", i);
        names.emplace_back(name);
    }
    std::set<std::string> seen;
    for (const std::string& text : Texts(names)) {
        // Every text must pass PlainShortName and appear only once.
        EXPECT_TRUE(PlainShortName(text)) << text;
        EXPECT_TRUE(seen.insert(text).second) << text;
    }
    EXPECT_EQ(seen.size(), names.size());
}

}  // namespace
}  // namespace brinlo::fat
