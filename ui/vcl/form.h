// A top-level window built from a window description. The form owns its
// controls; a derived form binds them to its fields and its click handlers
// by name.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/form/form_model.h"
#include "ui/vcl/control.h"
#include "ui/vcl/graphics.h"
#include "win32/scoped_handles.h"

namespace brinlo::vcl {

class TForm {
public:
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    HWND Handle() const { return handle_; }
    std::string Caption() const { return WindowTextOf(handle_); }
    void SetCaption(std::string_view caption) { SetWindowTextOf(handle_, caption); }
    const form::FormSpec& Spec() const { return spec_; }
    const TFont& Font() const { return *font_; }
    HBRUSH BackgroundBrush() const { return background_.get(); }
    const std::vector<std::unique_ptr<TControl>>& Controls() const { return controls_; }

    // Shows the window and gives the focus to the first control in tab order.
    void Show();
    // Whether this form ends the program when it closes.
    void SetMainForm(bool main) { main_form_ = main; }

protected:
    TForm() = default;

    // Reads the description from the named RCDATA resource and builds the
    // window. Throws form::FormError on any fault, before the window exists.
    void LoadFromResource(const char* resource_name);
    void LoadFromText(std::string_view description);

    // The derived form's published fields and handlers.
    virtual bool BindControl(std::string_view name, TControl& control) = 0;
    virtual std::function<void()> FindHandler(std::string_view name) = 0;
    // Asked when the user (or anyone) asks the window to close; false
    // keeps it open.
    virtual bool CloseQuery() { return true; }
    // The form's own messages (WM_APP and above); true when handled, with
    // the answer in `result`.
    virtual bool HandleAppMessage(UINT /*message*/, WPARAM /*wparam*/, LPARAM /*lparam*/,
                                  LRESULT& /*result*/) {
        return false;
    }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
    void CreateWindowFromSpec();
    TControl* ControlById(int id) const;
    TControl* ControlByHandle(HWND window) const;
    std::vector<TControl*> TabOrder() const;

    form::FormSpec spec_;
    std::unique_ptr<TFont> font_;
    win32::GdiObject<HBRUSH> background_;
    HWND handle_ = nullptr;
    HWND focused_ = nullptr;  // given back when the window is activated again
    bool main_form_ = false;
    std::vector<std::unique_ptr<TControl>> controls_;
};

}  // namespace brinlo::vcl
