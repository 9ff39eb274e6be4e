// The text controls: label, edit field, push button.
#pragma once

#include "ui/vcl/control.h"

namespace brinlo::vcl {

// A line of text. Clicks reach OnClick; the mouse pointer stays the arrow.
class TLabel final : public TControl {
public:
    using TControl::TControl;
    void Notify(WORD code) override;
    HBRUSH PrepareColors(HDC dc) override;

protected:
    const wchar_t* WindowClass() const override;
    DWORD Style() const override;
    // An auto-sized label takes the size of its text.
    void HandleCreated() override;
};

// A single-line edit field; without 3-D look it has a flat, plain border.
class TEdit final : public TControl {
public:
    using TControl::TControl;

protected:
    const wchar_t* WindowClass() const override;
    DWORD Style() const override;
    DWORD ExStyle() const override;
};

// A push button. It is never the default button unless the form says so,
// so Enter in a field does not press it.
class TButton final : public TControl {
public:
    using TControl::TControl;
    void Notify(WORD code) override;

protected:
    const wchar_t* WindowClass() const override;
    DWORD Style() const override;
};

}  // namespace brinlo::vcl
