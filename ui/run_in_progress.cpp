#include "ui/run_in_progress.h"

#include "core/build_plan.h"
#include "core/text_format.h"
#include "win32/utf8.h"
#include "win32/win32_texts.h"

namespace brinlo {
namespace {

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

RunInProgress::RunInProgress(HWND window, vcl::TButton& button, vcl::TEdit& field, bool& running)
    : window_(window),
      button_(button),
      field_(field),
      running_(running),
      caption_(WindowText(window)),
      button_text_(button.Text()),
      focus_(GetFocus()) {
    running_ = true;
    button_.SetText(win32::texts::kStopButton);
    field_.SetEnabled(false);
    // A disabled field loses the keyboard; the button that stops takes it.
    if (focus_ == field_.Handle()) SetFocus(button_.Handle());
}

RunInProgress::~RunInProgress() {
    SetWindowTextW(window_, caption_.c_str());
    button_.SetText(button_text_);
    field_.SetEnabled(true);
    if (focus_ == button_.Handle() || focus_ == field_.Handle()) SetFocus(focus_);
    running_ = false;
}

void RunInProgress::ShowStep(int number) {
    const std::string last = std::to_string(BuildSteps().back().number);
    const std::string caption =
        FormatText(win32::texts::kRunningCaption, {{"caption", win32::Narrow(caption_)},
                                                   {"step", std::to_string(number)},
                                                   {"last", last}});
    SetWindowTextW(window_, win32::Widen(caption).c_str());
}

}  // namespace brinlo
