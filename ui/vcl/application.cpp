/*
 * Provides one application object that owns the forms, runs the message loop and shows message
 * boxes owned by the main form. Run and ProcessMessages both pass each message through Dispatch,
 * which lets the main form's dialog manager take keyboard navigation first. Dispatch also records
 * the exit code when WM_QUIT arrives, and from then on the terminated flag stops both loops.
 */
#include "ui/vcl/application.h"

#include <commctrl.h>

#include "win32/utf8.h"

namespace brinlo::vcl {

TApplication& Application() {
    // A function-local static, built on the first call and destroyed at program exit.
    static TApplication application;
    return application;
}

TApplication::~TApplication() {
    // Forms go in reverse order of creation, the main form last.
    while (!forms_.empty()) forms_.pop_back();
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    // Registers the standard common control classes that the forms' controls are created from.
    InitCommonControlsEx(&controls);
}

bool TApplication::Dispatch(MSG& message) {
    if (message.message == WM_QUIT) {
        terminated_ = true;
        exit_code_ = static_cast<int>(message.wParam);
        return false;
    }
    // The dialog manager gives Tab and Shift+Tab between the controls.
    TForm* main = MainForm();
    if (main == nullptr || main->Handle() == nullptr ||
        !IsDialogMessageW(main->Handle(), &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

int TApplication::Run() {
    if (TForm* main = MainForm()) main->Show();
    MSG message;
    while (!terminated_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // -1 means GetMessageW failed; the loop ends and keeps the exit code it already had.
        if (got == -1) break;
        if (got == 0) {
            terminated_ = true;
            exit_code_ = static_cast<int>(message.wParam);
            break;
        }
        Dispatch(message);
    }
    return exit_code_;
}

bool TApplication::ProcessMessages() {
    MSG message;
    // Handles only what is already queued and returns; the result is false once a quit has been
    // seen.
    while (!terminated_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!Dispatch(message)) break;
    }
    return !terminated_;
}

int TApplication::MessageBox(std::string_view text, std::string_view caption, UINT flags) {
    TForm* main = MainForm();
    HWND owner = main != nullptr ? main->Handle() : nullptr;
    if (owner != nullptr) {
        // A minimized owner is restored and brought forward first, so the modal box does not open
        // behind it or unseen.
        if (IsIconic(owner)) ShowWindow(owner, SW_RESTORE);
        SetForegroundWindow(owner);
    }
    return MessageBoxW(owner, win32::Widen(text).c_str(), win32::Widen(caption).c_str(),
                       flags | MB_SETFOREGROUND);
}

void TApplication::Terminate() { PostQuitMessage(0); }

}  // namespace brinlo::vcl
