#include "ui/run_in_progress.h"

#include "core/build_plan.h"
#include "core/text_format.h"
#include "win32/win32_texts.h"

namespace brinlo {

RunInProgress::RunInProgress(vcl::TButton& button, vcl::TEdit& field, bool& running)
    : button_(button),
      field_(field),
      running_(running),
      button_text_(button.Text()),
      focus_(GetFocus()) {
    running_ = true;
    button_.SetEnabled(false);
    field_.SetEnabled(false);
}

RunInProgress::~RunInProgress() {
    button_.SetText(button_text_);
    field_.SetEnabled(true);
    button_.SetEnabled(true);
    // A disabled control loses the keyboard; give it back where it was.
    if (focus_ == button_.Handle() || focus_ == field_.Handle()) SetFocus(focus_);
    running_ = false;
}

void RunInProgress::ShowStep(int number) {
    const std::string last = std::to_string(BuildSteps().back().number);
    button_.SetText(
        FormatText(win32::texts::kRunningStep, {{"step", std::to_string(number)}, {"last", last}}));
}

}  // namespace brinlo
