#include "ui/Unit1.h"

#include <shellapi.h>

#include "ui/links.h"
#include "ui/message_box_prompter.h"
#include "ui/run_in_progress.h"
#include "ui/vcl/application.h"
#include "win32/prepare_drive.h"
#include "win32/utf8.h"
#include "win32/win32_texts.h"

namespace brinlo {
namespace {

template <typename Control>
bool Bind(Control*& field, vcl::TControl& control) {
    if (field != nullptr) return false;  // named twice
    field = dynamic_cast<Control*>(&control);
    return field != nullptr;
}

void OpenAddress(HWND owner, std::string_view address) {
    ShellExecuteW(owner, L"open", win32::Widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

TForm1::TForm1() {
    LoadFromResource("TFORM1");
    if (!Label1 || !Edit1 || !Button1 || !Label2 || !Label3 || !Label4 || !Image1) {
        throw form::FormError(0, "the window description lacks one of the seven controls");
    }
}

bool TForm1::BindControl(std::string_view name, vcl::TControl& control) {
    if (name == "Label1") return Bind(Label1, control);
    if (name == "Edit1") return Bind(Edit1, control);
    if (name == "Button1") return Bind(Button1, control);
    if (name == "Label2") return Bind(Label2, control);
    if (name == "Label3") return Bind(Label3, control);
    if (name == "Label4") return Bind(Label4, control);
    if (name == "Image1") return Bind(Image1, control);
    return false;
}

std::function<void()> TForm1::FindHandler(std::string_view name) {
    if (name == "Button1Click") return [this] { Button1Click(); };
    if (name == "Image1Click") return [this] { Image1Click(); };
    if (name == "Label4Click") return [this] { Label4Click(); };
    return nullptr;
}

void TForm1::Button1Click() {
    // The window answers during a run, so a click can still get here
    // (one the system had queued, or one sent to the button directly).
    if (running_) return;
    RunInProgress run{*Button1, *Edit1, running_};
    MessageBoxPrompter prompter{vcl::Application()};
    const Outcome outcome =
        win32::PrepareDrive(Edit1->Text(), prompter, [&run](int step) { run.ShowStep(step); });
    // After success or a "No" the program has done its work; after a
    // refusal or a failure the window stays, so the user can mend the
    // cause and try again.
    if (outcome == Outcome::kSucceeded || outcome == Outcome::kDeclined) {
        vcl::Application().Terminate();
    }
}

bool TForm1::CloseQuery() {
    if (!running_) return true;
    vcl::Application().MessageBox(win32::texts::kBusyText, win32::texts::kBusyCaption,
                                  MB_OK | MB_ICONINFORMATION);
    return false;
}

void TForm1::Image1Click() { OpenAddress(Handle(), kFirmAddress); }

void TForm1::Label4Click() { OpenAddress(Handle(), kMakerAddress); }

}  // namespace brinlo
