/*
 * Turns description colours into COLORREF values, system colours included, and font descriptions
 * into an owned HFONT.
 */
#include "ui/vcl/graphics.h"

#include "win32/utf8.h"

namespace brinlo::vcl {

COLORREF ColorToRgb(form::Color color) {
    if ((color & form::kSystemColorFlag) != 0) {
        // With the flag set, the low byte is the system colour index given to GetSysColor.
        return GetSysColor(static_cast<int>(color & 0xFFu));
    }
    // Otherwise the low three bytes are the colour itself and the top byte is dropped.
    return static_cast<COLORREF>(color & 0x00FFFFFFu);
}

TFont::TFont(const form::FontSpec& spec) : spec_(spec) {
    const std::wstring face = win32::Widen(spec.name);
    font_.reset(CreateFontW(spec.height, 0, 0, 0, spec.bold ? FW_BOLD : FW_NORMAL, spec.italic,
                            spec.underline, spec.strike_out, static_cast<DWORD>(spec.charset),
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
}

}  // namespace brinlo::vcl
