#include "ui/Unit1.h"

#include <shellapi.h>

#include "ui/links.h"
#include "ui/message_box_prompter.h"
#include "ui/vcl/application.h"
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

struct BoxSearch {
    HWND owner;
    HWND found = nullptr;
};

BOOL CALLBACK MatchBox(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<BoxSearch*>(context);
    wchar_t class_name[16] = {};
    GetClassNameW(window, class_name, 16);
    if (std::wstring_view(class_name) == L"#32770" &&
        GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The message box the window's thread shows now, owned by `owner`.
HWND OpenBox(HWND owner) {
    BoxSearch search{owner};
    EnumThreadWindows(GetCurrentThreadId(), MatchBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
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
    // During a run the button reads 停止.
    if (running_) {
        AskToStop();
        return;
    }
    run_.emplace(*this, *Button1, *Edit1, running_);
    questioned_ = false;
    close_requested_ = false;
    worker_ = std::make_unique<RunWorker>(Handle(), Edit1->Text());
}

bool TForm1::HandleAppMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
        case RunWorker::kAsk:
            result = Answer(*reinterpret_cast<const RunWorker::Question*>(lparam));
            return true;
        case RunWorker::kStep:
            if (run_) run_->ShowStep(static_cast<int>(wparam));
            return true;
        case RunWorker::kEnded:
            RunEnded(static_cast<Outcome>(wparam));
            return true;
        default:
            return false;
    }
}

LRESULT TForm1::Answer(const RunWorker::Question& question) {
    MessageBoxPrompter prompter{vcl::Application()};
    switch (question.kind) {
        case RunWorker::Kind::kConfirm: {
            // Asked to close before the question came: the answer is no.
            const bool yes = !close_requested_ && prompter.Confirm(question.caption, question.text);
            questioned_ = true;
            return yes && !close_requested_ ? 1 : 0;
        }
        case RunWorker::Kind::kInform:
            prompter.Inform(question.caption, question.text);
            break;
        case RunWorker::Kind::kWarn:
            if (!close_requested_) prompter.Warn(question.caption, question.text);
            break;
        case RunWorker::Kind::kError:
            prompter.ReportError(question.caption, question.text);
            break;
    }
    return 0;
}

void TForm1::RunEnded(Outcome outcome) {
    worker_.reset();  // its thread has ended; this only joins it
    run_.reset();
    // After success or a "No" the program has done its work; after a
    // refusal, a failure or a stop the window stays, so the user can mend
    // the cause and try again.
    // A close asked for before the question closes once the run is over,
    // whichever way it ended.
    if (outcome == Outcome::kSucceeded || outcome == Outcome::kDeclined || close_requested_) {
        vcl::Application().Terminate();
    }
}

bool TForm1::CloseQuery() {
    if (!running_) return true;
    if (!questioned_) {
        // Nothing is written before the question is answered: closing now
        // is a no, and the program ends with the run.
        close_requested_ = true;
        if (HWND box = OpenBox(Handle())) PostMessageW(box, WM_COMMAND, IDNO, 0);
        return false;
    }
    AskToStop();
    return false;
}

void TForm1::AskToStop() {
    // Before the answer the question's own box is up, modal: its No is the
    // way out then, and nothing has been written.
    if (!questioned_ || asking_stop_ || worker_ == nullptr || worker_->stopping()) return;
    // The run goes on while the box is open, and may end before the answer.
    asking_stop_ = true;
    const int answer =
        vcl::Application().MessageBox(win32::texts::kBusyText, win32::texts::kBusyCaption,
                                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    asking_stop_ = false;
    if (answer == IDYES && worker_ != nullptr) worker_->Stop();
}

void TForm1::Image1Click() { OpenAddress(Handle(), kFirmAddress); }

void TForm1::Label4Click() { OpenAddress(Handle(), kMakerAddress); }

}  // namespace brinlo
