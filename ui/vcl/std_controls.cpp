#include "ui/vcl/std_controls.h"

#include "ui/vcl/form.h"
#include "ui/vcl/window_class.h"

namespace brinlo::vcl {

void TLabel::Notify(WORD code) {
    if (code == STN_CLICKED) Click();
}

HBRUSH TLabel::PrepareColors(HDC dc) {
    SetTextColor(dc, Font().Color());
    SetBkMode(dc, TRANSPARENT);
    return Parent().BackgroundBrush();
}

const wchar_t* TLabel::WindowClass() const { return Superclass(L"TLabel", L"STATIC"); }

DWORD TLabel::Style() const {
    // Text is never wrapped nor read for '&' shortcuts; SS_NOTIFY reports clicks.
    return SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY;
}

const wchar_t* TEdit::WindowClass() const { return Superclass(L"TEdit", L"EDIT"); }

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
