/*
 * Builds a form in two phases: LoadFromText parses and DPI-scales the description, makes each
 * control object and binds it to the derived form's fields and handlers, and only then does
 * CreateWindowFromSpec register the class and create the top-level window and its child windows.
 * Child ids run from kFirstControlId in description order, so WM_COMMAND maps an id straight back
 * to its control, and the windows are then restacked in tab order. The window procedure ties each
 * window to its TForm through the user data and routes commands, colours, erasing, closing, focus
 * and WM_APP messages to the form and its controls.
 */
#include "ui/vcl/form.h"

#include <algorithm>
#include <stdexcept>

#include "ui/form/form_scaling.h"
#include "ui/vcl/image.h"
#include "ui/vcl/resource_stream.h"
#include "ui/vcl/std_controls.h"
#include "ui/vcl/window_class.h"
#include "win32/utf8.h"

namespace brinlo::vcl {
namespace {

// Control identifiers start above IDOK and IDCANCEL, which the dialog
// manager sends for Enter and Esc.
constexpr int kFirstControlId = 100;

std::unique_ptr<TControl> MakeControl(const form::ControlSpec& spec) {
    switch (spec.kind) {
        case form::ControlClass::kLabel:
            return std::make_unique<TLabel>(spec);
        case form::ControlClass::kEdit:
            return std::make_unique<TEdit>(spec);
        case form::ControlClass::kButton:
            return std::make_unique<TButton>(spec);
        case form::ControlClass::kImage:
            return std::make_unique<TImage>(spec);
    }
    // Reached only for a kind outside the listed cases, since each case returns.
    throw form::FormError(spec.line, "unknown control class " + spec.class_name);
}

// What the system reports for the screen; a program the system scales for
// it is told 96.
int ScreenDpi() {
    const win32::WindowDc screen(nullptr);
    // Falls back to 96 when no screen device context can be had.
    return screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
}

}  // namespace

TForm::~TForm() {
    controls_.clear();  // children first, while the parent window still exists
    if (handle_ != nullptr && IsWindow(handle_)) DestroyWindow(handle_);
}

void TForm::LoadFromResource(const char* resource_name) {
    const TResourceStream stream(resource_name, RT_RCDATA);
    LoadFromText(stream.View());
}

void TForm::LoadFromText(std::string_view description) {
    // The callback lets the reader ask, while parsing, whether the derived form has a handler of a
    // given name.
    spec_ = form::ReadFormSpec(
        description, [this](std::string_view name) { return FindHandler(name) != nullptr; });
    // Scaling comes before the font, brush and controls are made, so they all take the scaled
    // values.
    form::ScaleToDpi(spec_, ScreenDpi());
    font_ = std::make_unique<TFont>(spec_.font);
    background_.reset(CreateSolidBrush(ColorToRgb(spec_.color)));

    // Controls, fields and handlers are all settled before any window exists,
    // so a fault in the description leaves nothing half-built on screen.
    for (const form::ControlSpec& control_spec : spec_.controls) {
        auto control = MakeControl(control_spec);
        if (!BindControl(control_spec.name, *control)) {
            throw form::FormError(control_spec.line, "the form has no field " + control_spec.name +
                                                         " of class " + control_spec.class_name);
        }
        // An empty on_click leaves OnClick empty, so Click then does nothing.
        if (!control_spec.on_click.empty()) control->OnClick = FindHandler(control_spec.on_click);
        controls_.push_back(std::move(control));
    }
    CreateWindowFromSpec();
}

void TForm::CreateWindowFromSpec() {
    const std::wstring class_name = win32::Widen(spec_.class_name);
    // Registered only for the first form of this class name; later forms reuse that class and its
    // icon.
    OwnClass(class_name.c_str(), WindowProc, LoadIconW(GetModuleHandleW(nullptr), L"MAINICON"),
             nullptr);
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (spec_.system_menu) style |= WS_SYSMENU;
    if (spec_.minimize_box) style |= WS_MINIMIZEBOX;
    if (spec_.maximize_box) style |= WS_MAXIMIZEBOX;
    // A form that cannot be resized gets a thin border instead of the sizing frame.
    style |= spec_.sizeable ? WS_THICKFRAME : WS_BORDER;
    handle_ = CreateWindowExW(0, class_name.c_str(), win32::Widen(spec_.caption).c_str(), style,
                              spec_.left, spec_.top, spec_.width, spec_.height, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (handle_ == nullptr) throw std::runtime_error("cannot create the window " + spec_.name);
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_->Handle()), FALSE);

    int id = kFirstControlId;
    // Ids follow controls_, which is description order, and ControlById relies on it: the fifth
    // control, index 4, gets id 104.
    for (const auto& control : controls_) control->CreateHandle(*this, id++);
    // The dialog manager tabs in window order, so order the windows by tab order.
    HWND previous = HWND_TOP;
    for (TControl* control : TabOrder()) {
        // Each stop goes just below the previous one, the first at the top, so window order equals
        // tab order; controls that are not tab stops end up below them.
        SetWindowPos(control->Handle(), previous, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = control->Handle();
    }
}

std::vector<TControl*> TForm::TabOrder() const {
    std::vector<TControl*> stops;
    for (const auto& control : controls_) {
        if (control->IsTabStop()) stops.push_back(control.get());
    }
    // stable_sort keeps description order among controls with equal tab_order.
    std::stable_sort(stops.begin(), stops.end(), [](const TControl* a, const TControl* b) {
        return a->Spec().tab_order < b->Spec().tab_order;
    });
    return stops;
}

void TForm::Show() {
    ShowWindow(handle_, SW_SHOWNORMAL);
    UpdateWindow(handle_);
    const auto stops = TabOrder();
    if (!stops.empty()) {
        // Remembered so WM_ACTIVATE can give the focus back to it.
        focused_ = stops.front()->Handle();
        SetFocus(focused_);
    }
}

TControl* TForm::ControlById(int id) const {
    // Undoes the numbering of CreateWindowFromSpec; ids below 100, such as IDOK and IDCANCEL, and
    // ids past the last control give null.
    const int index = id - kFirstControlId;
    if (index < 0 || index >= static_cast<int>(controls_.size())) return nullptr;
    return controls_[static_cast<std::size_t>(index)].get();
}

TControl* TForm::ControlByHandle(HWND window) const {
    for (const auto& control : controls_) {
        if (control->Handle() == window) return control.get();
    }
    return nullptr;
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE arrives before CreateWindowExW returns, so handle_ is set here and later
    // creation messages already reach HandleMessage; messages before it find no form and go to
    // DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        self->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    return self->HandleMessage(message, wparam, lparam);
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    // Copied because WM_NCDESTROY clears handle_ before the default handling at the end still
    // needs the window.
    HWND window = handle_;
    switch (message) {
        case WM_COMMAND:
            // The low word is the control id and the high word the notification code; commands
            // from no known control, such as IDOK and IDCANCEL, are swallowed.
            if (TControl* control = ControlById(LOWORD(wparam))) control->Notify(HIWORD(wparam));
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
            if (TControl* control = ControlByHandle(reinterpret_cast<HWND>(lparam))) {
                if (HBRUSH brush = control->PrepareColors(reinterpret_cast<HDC>(wparam))) {
                    return reinterpret_cast<LRESULT>(brush);
                }
            }
            // A control that gives no brush gets the system's default colours.
            break;
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(handle_, &client);
            FillRect(reinterpret_cast<HDC>(wparam), &client, background_.get());
            return 1;
        }
        case WM_CLOSE:
            // Returning 0 without DefWindowProcW keeps the window open; only when CloseQuery
            // agrees does the default handling destroy it.
            if (!CloseQuery()) return 0;
            break;
        case WM_GETMINMAXINFO: {
            // The border may make the window larger, never smaller than
            // its description lays it out.
            auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
            limits->ptMinTrackSize.x = spec_.width;
            limits->ptMinTrackSize.y = spec_.height;
            return 0;
        }
        case WM_ACTIVATE:
            // On deactivation the focused child is remembered; on activation it gets the focus
            // back, and returning 0 keeps the default handling from moving the focus elsewhere.
            if (LOWORD(wparam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus != nullptr && IsChild(handle_, focus)) focused_ = focus;
            } else if (focused_ != nullptr) {
                SetFocus(focused_);
                return 0;
            }
            break;
        case WM_DESTROY:
            // Only the main form ends the message loop.
            if (main_form_) PostQuitMessage(0);
            break;
        case WM_NCDESTROY:
            // After this last message the window no longer leads to the form, so nothing reaches a
            // TForm that is going away.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            handle_ = nullptr;
            break;
        default:
            if (message >= WM_APP) {
                LRESULT result = 0;
                if (HandleAppMessage(message, wparam, lparam, result)) return result;
            }
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace brinlo::vcl
