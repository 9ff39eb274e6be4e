/*
 * Tests the low-level reader that turns a form description into a tree of named objects with their
 * settings in written order. The good cases feed one setting through OneSetting and compare the
 * parsed name, value and line. One full description checks nesting, line numbers and lookups, and
 * also checks that a byte-order mark and CRLF line ends are tolerated. The broken cases check that
 * each error message names the right line.
 */
#include "ui/form/form_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "test_files.h"

namespace brinlo::form {
namespace {

std::string OneSetting(const std::string& line) {
    return "object Form1: TForm1\n  " + line + "\nend\n";
}

struct GoodCase {
    std::string setting;
    std::string name;
    Value value;
};
// Shows the setting text as the parameter in failure output.
void PrintTo(const GoodCase& c, std::ostream* out) { *out << c.setting; }

class GoodSettingTest : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodSettingTest, ReadsTheValue) {
    const GoodCase& c = GetParam();
    const FormObject form = ReadForm(OneSetting(c.setting));
    ASSERT_EQ(form.properties.size(), 1u);
    EXPECT_EQ(form.properties[0].name, c.name);
    EXPECT_EQ(form.properties[0].value, c.value);
    // The line is where the setting begins, even for the multi-line Caption and Data cases.
    EXPECT_EQ(form.properties[0].line, 2);
}

// Numbers may carry a minus sign or a $ for hex, so $1F is 31. Text joins quoted runs, doubled
// quotes, #n and #$n character codes and + across lines, and comes out as UTF-8. #55357#56832 is a
// surrogate pair that becomes one four-byte character. Hex data may span lines and mix letter
// case.
INSTANTIATE_TEST_SUITE_P(
    Values, GoodSettingTest,
    testing::Values(GoodCase{"Left = 408", "Left", std::int64_t{408}},
                    GoodCase{"Font.Height = -11", "Font.Height", std::int64_t{-11}},
                    GoodCase{"Tag = $1F", "Tag", std::int64_t{31}},
                    GoodCase{"Caption = 'U'#30424#30424#31526#65306", "Caption",
                             std::string("U盘盘符：")},
                    GoodCase{"Caption = 'U盘'", "Caption", std::string("U盘")},
                    GoodCase{"Caption = 'it''s'#$41", "Caption", std::string("it'sA")},
                    GoodCase{"Caption = \n    #31243#24207 +\n    '  http://x/'", "Caption",
                             std::string("程序  http://x/")},
                    GoodCase{"Hint = #55357#56832", "Hint", std::string("\xF0\x9F\x98\x80")},
                    GoodCase{"Text = ''", "Text", std::string()},
                    GoodCase{"Color = clBtnFace", "Color", Identifier{"clBtnFace"}},
                    GoodCase{"OnClick = Button1Click", "OnClick", Identifier{"Button1Click"}},
                    GoodCase{"BorderIcons = [biSystemMenu, biMinimize]", "BorderIcons",
                             NameSet{{"biSystemMenu", "biMinimize"}}},
                    GoodCase{"Font.Style = []", "Font.Style", NameSet{}},
                    GoodCase{"Data = {\n    0A0b\n    FF}", "Data", Bytes{0x0A, 0x0B, 0xFF}}),
    [](const auto& param) { return test::CaseName(param.param.setting); });

TEST(FormReaderTest, KeepsObjectsAndSettingsInWrittenOrder) {
    const FormObject form = ReadForm(
        "\xEF\xBB\xBF"
        "object Form1: TForm1\r\n"
        "  Left = 1\r\n"
        "  object Label1: TLabel\r\n"
        "    Caption = 'a'\r\n"
        "  end\r\n"
        "  object Panel1: TPanel\r\n"
        "    object Button1: TButton\r\n"
        "    END\r\n"
        "  end\r\n"
        "  Top = 2\r\n"
        "end\r\n");
    EXPECT_EQ(form.name, "Form1");
    EXPECT_EQ(form.class_name, "TForm1");
    // Left and Top both belong to the form, even though the children sit between them.
    ASSERT_EQ(form.properties.size(), 2u);
    EXPECT_EQ(form.properties[1].name, "Top");
    ASSERT_EQ(form.children.size(), 2u);
    EXPECT_EQ(form.children[0].name, "Label1");
    EXPECT_EQ(form.children[0].line, 3);
    EXPECT_EQ(*TextOf(form.children[0], "Caption"), "a");
    EXPECT_EQ(form.children[1].class_name, "TPanel");
    ASSERT_EQ(form.children[1].children.size(), 1u);
    EXPECT_EQ(form.children[1].children[0].name, "Button1");
    // Child returns the address of the matching entry in children, and null when no child has that
    // name.
    EXPECT_EQ(form.Child("Panel1"), &form.children[1]);
    EXPECT_EQ(form.Child("Edit1"), nullptr);
    // The form has no Caption setting here, so IntegerOf gives null.
    EXPECT_EQ(IntegerOf(form, "Caption"), nullptr);
}

struct BrokenCase {
    std::string what;
    std::string description;
    std::string error;
};
void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.what; }

class BrokenDescriptionTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenDescriptionTest, IsRefusedWithTheLine) {
    const BrokenCase& c = GetParam();
    try {
        ReadForm(c.description);
        // Reached only when ReadForm returned without throwing.
        FAIL() << c.what << ": accepted";
    } catch (const FormError& error) {
        EXPECT_EQ(std::string(error.what()), c.error) << c.what;
    }
}

const std::string kPictureName = "0A544A504547496D616765";  // "TJPEGImage"

INSTANTIATE_TEST_SUITE_P(
    Errors, BrokenDescriptionTest,
    testing::Values(
        BrokenCase{"empty", "", "line 1: expected 'object' at the start"},
        BrokenCase{"bad number", OneSetting("Left = 12x"), "line 2: bad number '12x'"},
        BrokenCase{"lone sign", OneSetting("Left = -"), "line 2: bad number '-'"},
        BrokenCase{"too big", OneSetting("Left = 9223372036854775808"),
                   "line 2: bad number '9223372036854775808'"},
        BrokenCase{"unterminated string", OneSetting("Caption = 'abc"),
                   "line 2: unterminated string"},
        BrokenCase{"unterminated after +", OneSetting("Caption = 'a' +\n  'b"),
                   "line 3: unterminated string"},
        BrokenCase{"nothing after +", OneSetting("Caption = 'a' +\n  Left = 1"),
                   "line 3: unexpected character 'L' after '+' (expected more text)"},
        BrokenCase{"bad character code", OneSetting("Caption = #70000"),
                   "line 2: bad character code '#70000'"},
        BrokenCase{"unpaired surrogate", OneSetting("Caption = #55357'x'"),
                   "line 2: unpaired surrogate in text"},
        BrokenCase{"unknown token", OneSetting("Left = %5"),
                   "line 2: unexpected character '%' in the value of Left"},
        BrokenCase{"non-ASCII token", OneSetting("\xC3\xA9 = 1"),
                   "line 2: unexpected byte 0xC3 where a setting, an object or 'end' belongs"},
        BrokenCase{"missing =", OneSetting("Left 5"),
                   "line 2: unexpected character '5' after Left (expected '=')"},
        BrokenCase{"two values", OneSetting("Left = 1 2"),
                   "line 2: expected end of line after the value of Left"},
        BrokenCase{"bad set", OneSetting("BorderIcons = [biSystemMenu biMinimize]"),
                   "line 2: unexpected character 'b' in a set (expected ',' or ']')"},
        BrokenCase{"bad hex", OneSetting("Data = { 0A0G }"),
                   "line 2: bad hex: unexpected character 'G' in binary data"},
        BrokenCase{"odd hex", OneSetting("Data = {\n 0A0 }"),
                   "line 3: bad hex: odd number of digits in binary data"},
        BrokenCase{"unclosed hex", "object Form1: TForm1\n  Data = {\n 0A0B\n",
                   "line 2: binary data without its closing '}'"},
        BrokenCase{"truncated picture",
                   OneSetting("Picture.Data = {\n    " + kPictureName + "10000000FFD8FFE0}"),
                   "line 2: Picture.Data: truncated picture: TJPEGImage says 16 bytes, 4 follow"},
        BrokenCase{"picture not binary", OneSetting("Picture.Data = 5"),
                   "line 2: Picture.Data must be binary data"},
        BrokenCase{"missing end", "object Form1: TForm1\n  object Label1: TLabel\n  end\n",
                   "line 4: missing 'end' of object Form1 begun on line 1"},
        BrokenCase{"missing class", "object Form1\nend\n",
                   "line 1: unexpected end of line after object Form1 (expected ':')"},
        BrokenCase{"text after end", "object Form1: TForm1\nend\nobject X: TY\nend\n",
                   "line 3: text after the final 'end'"}),
    [](const auto& param) { return test::CaseName(param.param.what); });

}  // namespace
}  // namespace brinlo::form
