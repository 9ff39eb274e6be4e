// The base of every control on a form: one child window, owned by the
// control and destroyed with it.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/form/form_model.h"
#include "ui/vcl/graphics.h"

namespace brinlo::vcl {

class TForm;

// A window's text (a control's, or a form's caption), as UTF-8.
std::string WindowTextOf(HWND window);
void SetWindowTextOf(HWND window, std::string_view text);

class TControl {
public:
    explicit TControl(const form::ControlSpec& spec);
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const { return spec_.name; }
    const form::ControlSpec& Spec() const { return spec_; }
    HWND Handle() const { return handle_; }
    std::string Text() const;
    void SetText(std::string_view text);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool IsTabStop() const { return spec_.tab_order >= 0; }

    std::function<void()> OnClick;
    void Click();

    // Makes the window, as child `id` of `parent`.
    void CreateHandle(TForm& parent, int id);

    // A notification the window sent its parent (WM_COMMAND).
    virtual void Notify(WORD code);
    // Colours for a static or edit window (WM_CTLCOLOR...); null: default.
    virtual HBRUSH PrepareColors(HDC dc);

protected:
    virtual const wchar_t* WindowClass() const = 0;
    virtual DWORD Style() const = 0;
    virtual DWORD ExStyle() const { return 0; }
    // Called once the window exists.
    virtual void HandleCreated() {}

    TForm& Parent() const { return *parent_; }
    const TFont& Font() const;

private:
    form::ControlSpec spec_;
    std::unique_ptr<TFont> own_font_;
    TForm* parent_ = nullptr;
    HWND handle_ = nullptr;
};

}  // namespace brinlo::vcl
