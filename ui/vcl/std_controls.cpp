/*
 * Fills in the three text controls: each is a superclass of a system class under its own name,
 * with style bits taken from its description, and the label and button turn their click
 * notifications into Click. The label draws transparently on the form's background in its font's
 * colour and can size itself to its text once created.
 */
#include "ui/vcl/std_controls.h"

#include "ui/vcl/form.h"
#include "ui/vcl/window_class.h"
#include "win32/scoped_handles.h"
#include "win32/utf8.h"

namespace brinlo::vcl {

void TLabel::Notify(WORD code) {
    if (code == STN_CLICKED) Click();
}

HBRUSH TLabel::PrepareColors(HDC dc) {
    SetTextColor(dc, Font().Color());
    SetBkMode(dc, TRANSPARENT);
    // The returned brush paints the label's background in the form's own colour.
    return Parent().BackgroundBrush();
}

const wchar_t* TLabel::WindowClass() const { return Superclass(L"TLabel", L"STATIC"); }

DWORD TLabel::Style() const {
    // Text is never wrapped nor read for '&' shortcuts; SS_NOTIFY reports clicks.
    return SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY;
}

void TLabel::HandleCreated() {
    if (!Spec().auto_size) return;
    const win32::WindowDc dc(Handle());
    if (!dc) return;
    // The control's font is selected so the measurement matches the drawn text, not the context's
    // default font.
    const win32::ScopedSelection font(dc.get(), Font().Handle());
    const std::wstring text = win32::Widen(Spec().text);
    SIZE size{};
    if (GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size)) {
        // Only the size changes; position and z-order stay as created.
        SetWindowPos(Handle(), nullptr, 0, 0, size.cx, size.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

const wchar_t* TEdit::WindowClass() const { return Superclass(L"TEdit", L"EDIT"); }

// ctl3d picks the sunken client edge and otherwise the plain border, never both.
DWORD TEdit::Style() const { return ES_LEFT | ES_AUTOHSCROLL | (Spec().ctl3d ? 0 : WS_BORDER); }

DWORD TEdit::ExStyle() const { return Spec().ctl3d ? WS_EX_CLIENTEDGE : 0; }

void TButton::Notify(WORD code) {
    if (code == BN_CLICKED) Click();
}

const wchar_t* TButton::WindowClass() const { return Superclass(L"TButton", L"BUTTON"); }

DWORD TButton::Style() const {
    return static_cast<DWORD>(Spec().is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

}  // namespace brinlo::vcl
