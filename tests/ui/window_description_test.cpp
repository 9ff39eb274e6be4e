// The committed window description holds exactly the main window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"
#include "ui/form/form_reader.h"
#include "ui/links.h"

namespace brinlo::form {
namespace {

// The description is read and parsed on the first call into a function-local static. Every test
// then reads that same FormObject, and later calls do not read the resource again.
const FormObject& Form() {
    static const FormObject form = ReadForm(test::ReadText(test::ResourcePath("Unit1.dfm")));
    return form;
}

// Gives -1 when IntegerOf yields null, so a missing property fails against any real expected
// value. ControlRow also uses -1 as the expected TabOrder of controls that take no focus.
std::int64_t Integer(const FormObject& object, const char* name) {
    const std::int64_t* value = IntegerOf(object, name);
    return value ? *value : -1;
}
std::string Text(const FormObject& object, const char* name) {
    const std::string* value = TextOf(object, name);
    return value ? *value : "<none>";
}
// Identifier values cover enumerations and colours such as bsSizeable or clBtnFace, and also
// booleans, which the tests compare as the identifier "False".
std::string Name(const FormObject& object, const char* name) {
    const Identifier* value = IdentifierOf(object, name);
    return value ? value->name : "<none>";
}
std::vector<std::string> Set(const FormObject& object, const char* name) {
    const NameSet* value = SetOf(object, name);
    return value ? value->names : std::vector<std::string>{"<none>"};
}

// Dotted names such as "Font.Height" address nested properties through the same lookup helpers as
// top-level ones.
TEST(WindowDescriptionTest, WindowSettings) {
    const FormObject& form = Form();
    EXPECT_EQ(form.name, "Form1");
    EXPECT_EQ(form.class_name, "TForm1");
    EXPECT_EQ(Integer(form, "Left"), 408);
    EXPECT_EQ(Integer(form, "Top"), 239);
    EXPECT_EQ(Integer(form, "Width"), 399);
    EXPECT_EQ(Integer(form, "Height"), 227);
    EXPECT_EQ(Text(form, "Caption"), "Torvexa制作BrinloU盘制作程序");
    // The extra parentheses keep the braced list's commas from splitting the macro arguments.
    EXPECT_EQ(Set(form, "BorderIcons"), (std::vector<std::string>{"biSystemMenu", "biMinimize"}));
    EXPECT_EQ(Name(form, "BorderStyle"), "bsSizeable");
    EXPECT_EQ(Name(form, "Color"), "clBtnFace");
    EXPECT_EQ(Name(form, "Font.Charset"), "DEFAULT_CHARSET");
    EXPECT_EQ(Name(form, "Font.Color"), "clWindowText");
    EXPECT_EQ(Integer(form, "Font.Height"), -11);
    EXPECT_EQ(Text(form, "Font.Name"), "MS Sans Serif");
    EXPECT_EQ(Set(form, "Font.Style"), std::vector<std::string>{});
    EXPECT_EQ(Integer(form, "PixelsPerInch"), 96);
    EXPECT_EQ(Integer(form, "TextHeight"), 13);
}

// One expected child control: its name and class, its bounds, its shown text, its click handler
// and its tab order.
struct ControlRow {
    std::string name, class_name;
    int left, top, width, height;
    std::string text;      // Caption, or Text for the field; "<none>" for the banner
    std::string on_click;  // "<none>" when there is no handler
    int tab_order;         // -1 when the control takes no focus
};

TEST(WindowDescriptionTest, ControlsInCreationOrder) {
    // The rows follow the order the description lists its children. The loop compares by index, so
    // reordering a row breaks the test.
    const std::vector<ControlRow> expected{
        {"Label1", "TLabel", 24, 20, 65, 25, "U盘盘符：", "<none>", -1},
        {"Label2", "TLabel", 24, 128, 241, 25, "制作前请将目标U盘格式化为Fat32分区，", "<none>",
         -1},
        {"Label3", "TLabel", 24, 144, 265, 17, "将本软件复制至isolinux linux server 同级目录下",
         "<none>", -1},
        {"Label4", "TLabel", 24, 160, 265, 17, "程序制作      " + std::string(kMakerAddress) + "/",
         "Label4Click", -1},
        {"Image1", "TImage", 24, 56, 289, 65, "<none>", "Image1Click", -1},
        {"Edit1", "TEdit", 88, 16, 41, 19, "F:", "<none>", 0},
        {"Button1", "TButton", 140, 14, 81, 25, "制作", "Button1Click", 1},
    };
    const FormObject& form = Form();
    // ASSERT rather than EXPECT, so a wrong count stops the test before form.children[i] could
    // index past the end.
    ASSERT_EQ(form.children.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ControlRow& row = expected[i];
        const FormObject& control = form.children[i];
        // Failures inside the loop are labelled with the control's name, so one broken row is easy
        // to find.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(control.name, row.name);
        EXPECT_EQ(control.class_name, row.class_name);
        EXPECT_EQ(Integer(control, "Left"), row.left);
        EXPECT_EQ(Integer(control, "Top"), row.top);
        EXPECT_EQ(Integer(control, "Width"), row.width);
        EXPECT_EQ(Integer(control, "Height"), row.height);
        // A TEdit shows its Text property and every other class shows its Caption. For Edit1 the
        // row's text "F:" is compared against Text.
        EXPECT_EQ(Text(control, row.class_name == "TEdit" ? "Text" : "Caption"), row.text);
        EXPECT_EQ(Name(control, "OnClick"), row.on_click);
        EXPECT_EQ(Integer(control, "TabOrder"), row.tab_order);
        // Only labels are checked for AutoSize False; other classes are not expected to carry it.
        if (row.class_name == "TLabel") {
            EXPECT_EQ(Name(control, "AutoSize"), "False");
        }
    }
}

TEST(WindowDescriptionTest, ControlSettings) {
    const FormObject& form = Form();
    // Child looks a control up by its name rather than by its position in form.children.
    const FormObject& label4 = *form.Child("Label4");
    EXPECT_EQ(Name(label4, "Font.Color"), "clBlue");
    EXPECT_EQ(Integer(label4, "Font.Height"), -11);
    EXPECT_EQ(Text(label4, "Font.Name"), "MS Sans Serif");
    EXPECT_EQ(Set(label4, "Font.Style"), std::vector<std::string>{"fsBold"});
    EXPECT_EQ(Name(label4, "ParentFont"), "False");
    // Ties the label's caption to kMakerAddress, so changing that constant without changing the
    // form fails here.
    EXPECT_TRUE(Text(label4, "Caption").ends_with(std::string(kMakerAddress) + "/"));

    const FormObject& edit1 = *form.Child("Edit1");
    EXPECT_EQ(Name(edit1, "Ctl3D"), "False");
    EXPECT_EQ(Name(edit1, "BorderStyle"), "bsSingle");

    const FormObject& image1 = *form.Child("Image1");
    EXPECT_EQ(Name(image1, "Stretch"), "False");
    EXPECT_EQ(Name(image1, "Center"), "False");

    EXPECT_EQ(Name(*form.Child("Button1"), "Default"), "False");
}

// Picture.Data is decoded into the picture class name and its payload. The payload must match
// banner.jpg byte for byte, so the image is stored whole.
TEST(WindowDescriptionTest, BannerIsStoredWholeAsTJPEGImage) {
    const Bytes* blob = BytesOf(*Form().Child("Image1"), "Picture.Data");
    ASSERT_NE(blob, nullptr);
    const PictureData picture = DecodePicture(*blob);
    EXPECT_EQ(picture.class_name, "TJPEGImage");
    EXPECT_EQ(picture.bytes, test::ReadBytes(test::ResourcePath("banner.jpg")));
}

TEST(WindowDescriptionTest, AddressesAreSchemeAndHostOnly) {
    for (const std::string address : {kMakerAddress, kFirmAddress}) {
        EXPECT_TRUE(address.starts_with("http://") || address.starts_with("https://")) << address;
        EXPECT_EQ(address.find('/', address.find("//") + 2), std::string::npos) << address;
    }
}

}  // namespace
}  // namespace brinlo::form
