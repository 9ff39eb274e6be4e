/*
 * Implements the picture box as a window of its own class whose procedure paints, skips erasing
 * and turns a left-button release into Click. The picture is decoded once in the constructor; a
 * box without picture data paints only the form's background.
 */
#include "ui/vcl/image.h"

#include "ui/vcl/form.h"
#include "ui/vcl/window_class.h"

namespace brinlo::vcl {

TImage::TImage(const form::ControlSpec& spec) : TControl(spec) {
    if (!spec.picture.empty()) picture_ = std::make_unique<TJPEGImage>(spec.picture);
}

const wchar_t* TImage::WindowClass() const { return OwnClass(L"TImage", WindowProc); }

DWORD TImage::Style() const { return 0; }

LRESULT CALLBACK TImage::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        // Stores the TImage that TControl::CreateHandle passed as the creation parameter.
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TImage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that come before CreateWindowExW has returned and set handle_ fail this check and
    // get default handling.
    if (self != nullptr && self->Handle() == window) {
        switch (message) {
            case WM_PAINT:
                self->Paint();
                return 0;
            case WM_ERASEBKGND:
                return 1;  // painted whole in WM_PAINT, without flicker
            case WM_LBUTTONUP:
                self->Click();
                return 0;
            default:
                break;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void TImage::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Handle(), &paint);
    RECT client;
    GetClientRect(Handle(), &client);
    // The whole box is filled first, so the area the picture does not cover shows the form's
    // background.
    FillRect(dc, &client, Parent().BackgroundBrush());
    if (picture_) picture_->Draw(dc, 0, 0);
    EndPaint(Handle(), &paint);
}

}  // namespace brinlo::vcl
