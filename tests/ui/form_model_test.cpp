// The description checked against what the program knows: classes,
// settings, handlers, pictures.
#include "ui/form/form_model.h"

#include <gtest/gtest.h>

#include <string>

#include "test_files.h"

namespace brinlo::form {
namespace {

// Stands in for the program's list of handlers. Only these three names pass, so Button2Click in
// the broken cases is refused.
bool KnownHandler(std::string_view name) {
    return name == "Button1Click" || name == "Image1Click" || name == "Label4Click";
}

TEST(FormModelTest, ReadsTheMainWindow) {
    const FormSpec form =
        ReadFormSpec(test::ReadText(test::ResourcePath("Unit1.dfm")), KnownHandler);
    EXPECT_EQ(form.class_name, "TForm1");
    EXPECT_TRUE(form.sizeable);
    EXPECT_TRUE(form.system_menu);
    EXPECT_TRUE(form.minimize_box);
    EXPECT_FALSE(form.maximize_box);
    EXPECT_EQ(form.color, kButtonFaceColor);
    // The checks below pick controls by index in file order, so Label4 is the fourth and the
    // image, the edit and the button follow it.
    ASSERT_EQ(form.controls.size(), 7u);

    const ControlSpec& label4 = form.controls[3];
    EXPECT_EQ(label4.name, "Label4");
    EXPECT_FALSE(label4.parent_font);
    EXPECT_TRUE(label4.font.bold);
    EXPECT_EQ(label4.font.color, 0xFF0000u);  // blue, stored as BGR
    EXPECT_EQ(label4.font.height, -11);
    EXPECT_EQ(label4.on_click, "Label4Click");

    const ControlSpec& image = form.controls[4];
    EXPECT_EQ(image.kind, ControlClass::kImage);
    EXPECT_EQ(image.picture_class, "TJPEGImage");
    // The image's picture bytes must equal banner.jpg byte for byte, with none of the wrapping
    // around them in the description left in.
    EXPECT_EQ(image.picture, test::ReadBytes(test::ResourcePath("banner.jpg")));

    const ControlSpec& edit = form.controls[5];
    EXPECT_EQ(edit.kind, ControlClass::kEdit);
    EXPECT_FALSE(edit.ctl3d);
    // The edit comes first in tab order, ahead of the button.
    EXPECT_EQ(edit.tab_order, 0);
    EXPECT_EQ(edit.text, "F:");
    const ControlSpec& button = form.controls[6];
    EXPECT_EQ(button.tab_order, 1);
    EXPECT_FALSE(button.is_default);
}

struct BrokenCase {
    std::string what;
    std::string control;  // the lines of one control inside a minimal form
    std::string error;
};

// Names the case by its description when gtest prints a failing parameter.
void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.what; }

class BrokenFormTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFormTest, IsRefusedWithAClearError) {
    const std::string description =
        "object Form1: TForm1\n  Caption = 'x'\n" + GetParam().control + "end\n";
    try {
        ReadFormSpec(description, KnownHandler);
        // Reached only when no FormError was thrown. The description is printed so the accepted
        // text can be seen.
        FAIL() << "accepted: " << description;
    } catch (const FormError& error) {
        // The whole message is compared, line number included.
        EXPECT_EQ(std::string(error.what()), GetParam().error);
    }
}

// Each case puts one faulty control into the minimal form. The truncated picture's error reports
// 16 declared bytes with only 2 following, and the nested label shows that a TLabel may not own
// controls.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFormTest,
    testing::Values(
        BrokenCase{"unknown class", "  object Memo1: TMemo\n  end\n",
                   "line 3: unknown class TMemo of Memo1"},
        BrokenCase{"unknown handler",
                   "  object Button1: TButton\n    OnClick = Button2Click\n  end\n",
                   "line 4: OnClick: unknown handler Button2Click"},
        BrokenCase{"bad number", "  object Label1: TLabel\n    Left = 2x4\n  end\n",
                   "line 4: bad number '2x4'"},
        BrokenCase{"number out of range",
                   "  object Label1: TLabel\n    Left = 99999999999\n  end\n",
                   "line 4: Left: the number is out of range"},
        BrokenCase{"text where a number belongs",
                   "  object Label1: TLabel\n    Top = '12'\n  end\n",
                   "line 4: Top: a number is expected"},
        BrokenCase{"setting the class lacks", "  object Label1: TLabel\n    TabOrder = 2\n  end\n",
                   "line 4: TabOrder: unknown setting of TLabel"},
        BrokenCase{"unknown colour",
                   "  object Label1: TLabel\n    Font.Color = clPurpleHaze\n  end\n",
                   "line 4: Font.Color: unknown value clPurpleHaze"},
        BrokenCase{"truncated picture",
                   "  object Image1: TImage\n    Picture.Data = {\n"
                   "      0A544A504547496D616765 10000000 FFD8}\n  end\n",
                   "line 4: Picture.Data: truncated picture: TJPEGImage says 16 bytes, 2 follow"},
        BrokenCase{"picture of another class",
                   "  object Image1: TImage\n    Picture.Data = {\n"
                   "      07544269746D6170 02000000 424D}\n  end\n",
                   "line 4: Picture.Data: unknown picture class TBitmap"},
        BrokenCase{"control inside a control",
                   "  object Label1: TLabel\n    object Label2: TLabel\n    end\n  end\n",
                   "line 4: Label1 cannot hold controls"}),
    [](const testing::TestParamInfo<BrokenCase>& param) {
        // Turns the description into a test name, so "unknown class" becomes unknown_class.
        return test::CaseName(param.param.what);
    });

}  // namespace
}  // namespace brinlo::form
