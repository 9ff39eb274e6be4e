/*
 * Turns the reader's object tree into a FormSpec: the root's settings go to the form, then each
 * child becomes a ControlSpec with its settings applied in written order. Each setting tries the
 * bounds and font helpers first, then the form's or control's own chain, and a name that none of
 * them takes fails. The typed getters throw FormError with the setting's line and name on a value
 * of the wrong kind, so reading stops at the first fault.
 */
#include "ui/form/form_model.h"

#include <array>
#include <limits>
#include <utility>

#include "ui/form/form_reader.h"

namespace brinlo::form {
namespace {

[[noreturn]] void Fail(const Property& property, const std::string& message) {
    throw FormError(property.line, property.name + ": " + message);
}

int Integer(const Property& property) {
    const auto* value = std::get_if<std::int64_t>(&property.value);
    if (value == nullptr) Fail(property, "a number is expected");
    // The reader keeps 64-bit values, so a number such as 3000000000 fails here instead of
    // wrapping in the cast.
    if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        Fail(property, "the number is out of range");
    }
    return static_cast<int>(*value);
}

const std::string& Text(const Property& property) {
    const auto* value = std::get_if<std::string>(&property.value);
    if (value == nullptr) Fail(property, "a quoted text is expected");
    return *value;
}

const std::string& Name(const Property& property) {
    const auto* value = std::get_if<Identifier>(&property.value);
    if (value == nullptr) Fail(property, "a name is expected");
    return value->name;
}

bool Boolean(const Property& property) {
    const std::string& name = Name(property);
    // Only these exact spellings count; a number or text fails already in Name, and since Fail
    // never returns, no value is needed after it.
    if (name == "True") return true;
    if (name == "False") return false;
    Fail(property, "True or False is expected, not " + name);
}

// Looks `name` up in a table of named values.
template <typename T, std::size_t N>
T Named(const Property& property, const std::array<std::pair<std::string_view, T>, N>& table,
        const std::string& name) {
    // A linear, case-sensitive search; the first matching entry wins, and with no match the call
    // throws instead of returning.
    for (const auto& [known, value] : table) {
        if (known == name) return value;
    }
    Fail(property, "unknown value " + name);
}

// Named colours in the 0x00BBGGRR layout, which is why clRed has its value in the low byte and
// clBlue in the high one.
constexpr std::array<std::pair<std::string_view, Color>, 9> kColors{{
    {"clBtnFace", kButtonFaceColor},
    {"clWindowText", kWindowTextColor},
    {"clWindow", kSystemColorFlag | 5},
    {"clBlack", 0x000000},
    {"clWhite", 0xFFFFFF},
    {"clRed", 0x0000FF},
    {"clGreen", 0x008000},
    {"clBlue", 0xFF0000},
    {"clNavy", 0x800000},
}};

constexpr std::array<std::pair<std::string_view, int>, 3> kCharsets{
    {{"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"GB2312_CHARSET", 134}}};

Color ColorValue(const Property& property) {
    // A written number passes the int range check and is cast to the unsigned Color, so a negative
    // one keeps its bit pattern: -1 becomes 0xFFFFFFFF.
    if (std::holds_alternative<std::int64_t>(property.value)) {
        return static_cast<Color>(Integer(property));
    }
    return Named(property, kColors, Name(property));
}

const std::vector<std::string>& Set(const Property& property) {
    const auto* value = std::get_if<NameSet>(&property.value);
    if (value == nullptr) Fail(property, "a set in brackets is expected");
    return value->names;
}

// Font.* settings; false when the property is not one of them.
bool ApplyFont(const Property& property, FontSpec& font) {
    const std::string& name = property.name;
    if (name == "Font.Name") {
        font.name = Text(property);
    } else if (name == "Font.Height") {
        font.height = Integer(property);
    } else if (name == "Font.Color") {
        font.color = ColorValue(property);
    } else if (name == "Font.Charset") {
        font.charset = std::holds_alternative<std::int64_t>(property.value)
                           ? Integer(property)
                           : Named(property, kCharsets, Name(property));
    } else if (name == "Font.Style") {
        // A style set replaces all four flags rather than adding to them: [fsBold] after an
        // earlier [fsItalic] leaves only bold set, and [] clears them all.
        font.bold = font.italic = font.underline = font.strike_out = false;
        for (const std::string& style : Set(property)) {
            if (style == "fsBold") {
                font.bold = true;
            } else if (style == "fsItalic") {
                font.italic = true;
            } else if (style == "fsUnderline") {
                font.underline = true;
            } else if (style == "fsStrikeOut") {
                font.strike_out = true;
            } else {
                Fail(property, "unknown font style " + style);
            }
        }
    } else {
        return false;
    }
    return true;
}

// Left, Top, Width and Height; false for anything else.
template <typename Target>
bool ApplyBounds(const Property& property, Target& target) {
    // Serves both FormSpec and ControlSpec, which share the field names left, top, width and
    // height.
    if (property.name == "Left") {
        target.left = Integer(property);
    } else if (property.name == "Top") {
        target.top = Integer(property);
    } else if (property.name == "Width") {
        target.width = Integer(property);
    } else if (property.name == "Height") {
        target.height = Integer(property);
    } else {
        return false;
    }
    return true;
}

void ApplyFormProperty(const Property& property, FormSpec& form) {
    const std::string& name = property.name;
    // Bounds and font come first, so a name like Font.Name never reaches the chain below, and a
    // wrong value there still throws from the helper.
    if (ApplyBounds(property, form) || ApplyFont(property, form.font)) return;
    if (name == "Caption") {
        form.caption = Text(property);
    } else if (name == "Color") {
        form.color = ColorValue(property);
    } else if (name == "PixelsPerInch") {
        form.pixels_per_inch = Integer(property);
    } else if (name == "TextHeight") {
        // The designer's measure of its font; layout scales by PixelsPerInch
        // alone, so the value is checked and not kept.
        Integer(property);
    } else if (name == "BorderStyle") {
        const std::string& style = Name(property);
        if (style != "bsSizeable" && style != "bsSingle") Fail(property, "unknown value " + style);
        form.sizeable = style == "bsSizeable";
    } else if (name == "BorderIcons") {
        // As with Font.Style, the set replaces every icon flag; an icon left out is off.
        form.system_menu = form.minimize_box = form.maximize_box = false;
        for (const std::string& icon : Set(property)) {
            if (icon == "biSystemMenu") {
                form.system_menu = true;
            } else if (icon == "biMinimize") {
                form.minimize_box = true;
            } else if (icon == "biMaximize") {
                form.maximize_box = true;
            } else {
                Fail(property, "unknown border icon " + icon);
            }
        }
    } else if (name == "OldCreateOrder") {
        Boolean(property);  // a setting of the designer, without effect here
    } else {
        Fail(property, "unknown setting of the form");
    }
}

constexpr std::array<std::pair<std::string_view, ControlClass>, 4> kClasses{{
    {"TLabel", ControlClass::kLabel},
    {"TEdit", ControlClass::kEdit},
    {"TButton", ControlClass::kButton},
    {"TImage", ControlClass::kImage},
}};

ControlClass ClassOf(const FormObject& object) {
    for (const auto& [name, kind] : kClasses) {
        if (name == object.class_name) return kind;
    }
    throw FormError(object.line, "unknown class " + object.class_name + " of " + object.name);
}

// Which settings each class takes beyond bounds, font and OnClick.
bool Takes(ControlClass kind, const std::string& name) {
    // Bounds, font, ParentFont and OnClick are handled before this test, so they need no entry
    // here.
    switch (kind) {
        case ControlClass::kLabel:
            return name == "Caption" || name == "AutoSize";
        case ControlClass::kEdit:
            return name == "Text" || name == "TabOrder" || name == "Ctl3D" ||
                   name == "ParentCtl3D" || name == "BorderStyle";
        case ControlClass::kButton:
            return name == "Caption" || name == "TabOrder" || name == "Default";
        case ControlClass::kImage:
            return name == "Picture.Data" || name == "Center" || name == "Stretch";
    }
    return false;
}

void ApplyControlProperty(const Property& property, ControlSpec& control,
                          const std::function<bool(std::string_view)>& is_handler) {
    const std::string& name = property.name;
    if (ApplyBounds(property, control)) return;
    if (ApplyFont(property, control.font)) {
        // Any own font setting turns the parent font off; a ParentFont = True written after it
        // turns it back on, leaving the copied and changed font unused.
        control.parent_font = false;
        return;
    }
    if (name == "ParentFont") {
        control.parent_font = Boolean(property);
    } else if (name == "OnClick") {
        control.on_click = Name(property);
        // The name must be one the form class reports through is_handler, so a misspelt handler
        // fails at reading rather than at the click.
        if (!is_handler(control.on_click)) Fail(property, "unknown handler " + control.on_click);
    } else if (!Takes(control.kind, name)) {
        Fail(property, "unknown setting of " + control.class_name);
    } else if (name == "Caption" || name == "Text") {
        control.text = Text(property);
    } else if (name == "AutoSize") {
        control.auto_size = Boolean(property);
    } else if (name == "TabOrder") {
        control.tab_order = Integer(property);
        // -1 is kept for "not a tab stop", so a written value must be zero or more.
        if (control.tab_order < 0) Fail(property, "the tab order cannot be negative");
    } else if (name == "Ctl3D") {
        control.ctl3d = Boolean(property);
    } else if (name == "ParentCtl3D") {
        Boolean(property);  // the edit's own Ctl3D decides
    } else if (name == "BorderStyle") {
        if (Name(property) != "bsSingle") Fail(property, "only bsSingle is supported");
    } else if (name == "Default") {
        control.is_default = Boolean(property);
    } else if (name == "Center" || name == "Stretch") {
        // The picture is always drawn at natural size from the top-left corner.
        if (Boolean(property)) Fail(property, "only False is supported");
    } else if (name == "Picture.Data") {
        const auto* blob = std::get_if<Bytes>(&property.value);
        if (blob == nullptr) Fail(property, "binary data in braces is expected");
        // The data was already checked when read; here it is split into its class name and the
        // picture's bytes.
        PictureData picture = DecodePicture(*blob);
        if (picture.class_name != "TJPEGImage") {
            Fail(property, "unknown picture class " + picture.class_name);
        }
        control.picture_class = std::move(picture.class_name);
        control.picture = std::move(picture.bytes);
    }
}

}  // namespace

FormSpec ReadFormSpec(std::string_view description,
                      const std::function<bool(std::string_view)>& is_handler) {
    // Syntax faults throw from ReadForm before any setting is applied.
    const FormObject root = ReadForm(description);
    FormSpec form;
    form.name = root.name;
    form.class_name = root.class_name;
    // All form settings are applied before any control, and the tree keeps settings apart from
    // children, so the font each control copies below includes every form font setting wherever it
    // stands in the text.
    for (const Property& property : root.properties) ApplyFormProperty(property, form);

    for (const FormObject& child : root.children) {
        // Only one level of controls is supported; the error names the line of the first nested
        // object.
        if (!child.children.empty()) {
            throw FormError(child.children.front().line, child.name + " cannot hold controls");
        }
        ControlSpec control;
        // The kind is fixed before the settings, since ApplyControlProperty consults it through
        // Takes.
        control.kind = ClassOf(child);
        control.class_name = child.class_name;
        control.name = child.name;
        control.line = child.line;
        control.font = form.font;  // own font settings start from the form's
        for (const Property& property : child.properties) {
            ApplyControlProperty(property, control, is_handler);
        }
        form.controls.push_back(std::move(control));
    }
    return form;
}

}  // namespace brinlo::form
