// The window description in typed form: what the reader found, checked
// against the classes, properties and handlers the program knows. Building
// the real windows from it is the class layer's job.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/form/form_error.h"

namespace brinlo::form {

// A colour as the form stores it: 0x00BBGGRR, or a system colour index
// with kSystemColorFlag set.
using Color = std::uint32_t;
inline constexpr Color kSystemColorFlag = 0x80000000u;
inline constexpr Color kWindowTextColor = kSystemColorFlag | 8;   // COLOR_WINDOWTEXT
inline constexpr Color kButtonFaceColor = kSystemColorFlag | 15;  // COLOR_BTNFACE

struct FontSpec {
    std::string name = "MS Sans Serif";
    int height = -11;
    int charset = 1;  // DEFAULT_CHARSET
    Color color = kWindowTextColor;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
};

enum class ControlClass { kLabel, kEdit, kButton, kImage };

struct ControlSpec {
    ControlClass kind = ControlClass::kLabel;
    std::string class_name;
    std::string name;
    int line = 0;  // where the description declares it
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::string text;  // a label's or button's caption, an edit's text (UTF-8)
    bool auto_size = true;
    bool parent_font = true;
    FontSpec font;       // the control's own font when parent_font is false
    int tab_order = -1;  // -1: not a tab stop
    bool ctl3d = true;   // an edit without it gets a flat single-line border
    bool is_default = false;
    std::string on_click;  // handler name, empty for none
    std::string picture_class;
    std::vector<std::uint8_t> picture;  // the picture's bytes, e.g. a JPEG
};

struct FormSpec {
    std::string name;
    std::string class_name;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::string caption;
    bool sizeable = true;
    bool system_menu = true;
    bool minimize_box = true;
    bool maximize_box = true;
    Color color = kButtonFaceColor;
    FontSpec font;
    int pixels_per_inch = 96;           // the density the layout was designed at
    std::vector<ControlSpec> controls;  // in the order of creation
};

// Reads a window description. `is_handler` says whether the form class has
// a click handler of that name. Throws FormError naming the first fault:
// syntax, an unknown class or property, a bad value, an unknown handler or
// a picture that is cut short.
FormSpec ReadFormSpec(std::string_view description,
                      const std::function<bool(std::string_view)>& is_handler);

}  // namespace brinlo::form
