// Colours and fonts of the form description, turned into GDI objects.
#pragma once

#include <windows.h>

#include "ui/form/form_model.h"
#include "win32/scoped_handles.h"

namespace brinlo::vcl {

COLORREF ColorToRgb(form::Color color);

class TFont {
public:
    explicit TFont(const form::FontSpec& spec);
    HFONT Handle() const { return font_.get(); }
    COLORREF Color() const { return ColorToRgb(spec_.color); }
    const form::FontSpec& Spec() const { return spec_; }

private:
    form::FontSpec spec_;
    win32::GdiObject<HFONT> font_;
};

}  // namespace brinlo::vcl
