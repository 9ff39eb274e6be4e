/*
 * Implements the base control: each control keeps its description, either its own font or its
 * parent form's, and one child window made by CreateHandle. Text and enabled state are read from
 * and written to that window, converting between UTF-8 and wide strings. parent_ and handle_ are
 * set only in CreateHandle, so the window calls and, for a control using the parent's font, Font
 * need it to have run first.
 */
#include "ui/vcl/control.h"

#include <stdexcept>

#include "ui/vcl/form.h"
#include "win32/utf8.h"

namespace brinlo::vcl {

TControl::TControl(const form::ControlSpec& spec) : spec_(spec) {
    // With parent_font set no font is made here, and Font falls back to the parent form's.
    if (!spec_.parent_font) own_font_ = std::make_unique<TFont>(spec_.font);
}

TControl::~TControl() {
    if (handle_ != nullptr && IsWindow(handle_)) DestroyWindow(handle_);
}

const TFont& TControl::Font() const { return own_font_ ? *own_font_ : parent_->Font(); }

std::string WindowTextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One extra character for the terminating null GetWindowTextW writes; the string is then cut
    // to the count actually copied, which is 0 when the call fails.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied));
    return win32::Narrow(text);
}

void SetWindowTextOf(HWND window, std::string_view text) {
    SetWindowTextW(window, win32::Widen(text).c_str());
}

std::string TControl::Text() const { return WindowTextOf(handle_); }

void TControl::SetText(std::string_view text) { SetWindowTextOf(handle_, text); }

bool TControl::Enabled() const { return IsWindowEnabled(handle_) != FALSE; }

void TControl::SetEnabled(bool enabled) { EnableWindow(handle_, enabled ? TRUE : FALSE); }

void TControl::Click() {
    if (OnClick) OnClick();
}

void TControl::CreateHandle(TForm& parent, int id) {
    // Set first, because Font below reads it for a control that uses the parent's font.
    parent_ = &parent;
    DWORD style = WS_CHILD | WS_VISIBLE | Style();
    if (IsTabStop()) style |= WS_TABSTOP;
    // The control itself goes in as the creation parameter, which a control's own window procedure
    // (as TImage's) stores in the window's user data; the id comes back in WM_COMMAND so the form
    // can find the control.
    handle_ = CreateWindowExW(ExStyle(), WindowClass(), win32::Widen(spec_.text).c_str(), style,
                              spec_.left, spec_.top, spec_.width, spec_.height, parent.Handle(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), this);
    if (handle_ == nullptr) throw std::runtime_error("cannot create control " + spec_.name);
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), FALSE);
    HandleCreated();
}

void TControl::Notify(WORD) {}

HBRUSH TControl::PrepareColors(HDC) { return nullptr; }

}  // namespace brinlo::vcl
