// A picture box: draws its picture at natural size from the top-left
// corner, clipped to the box, with the form's background around it.
#pragma once

#include <memory>

#include "ui/vcl/control.h"
#include "ui/vcl/picture.h"

namespace brinlo::vcl {

class TImage final : public TControl {
public:
    // Decodes the picture the description carries; throws on a bad one.
    explicit TImage(const form::ControlSpec& spec);
    const TJPEGImage* Picture() const { return picture_.get(); }

protected:
    const wchar_t* WindowClass() const override;
    DWORD Style() const override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void Paint();

    std::unique_ptr<TJPEGImage> picture_;
};

}  // namespace brinlo::vcl
