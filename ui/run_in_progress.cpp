/*
 * Puts the main window into its running state on construction, saving the caption, button text and
 * focused window first. The button shows the stop label, the drive field is disabled and the
 * running flag is set. The destructor gives all of it back, so leaving scope on any path undoes
 * it.
 */
#include "ui/run_in_progress.h"

#include "core/build_plan.h"
#include "core/text_format.h"
#include "win32/win32_texts.h"

namespace brinlo {

RunInProgress::RunInProgress(vcl::TForm& form, vcl::TButton& button, vcl::TEdit& field,
                             bool& running)
    : form_(form),
      button_(button),
      field_(field),
      running_(running),
      caption_(form.Caption()),
      button_text_(button.Text()),
      focus_(GetFocus()) {
    running_ = true;
    button_.SetText(win32::texts::kStopButton);
    field_.SetEnabled(false);
    // A disabled field loses the keyboard; the button that stops takes it.
    if (focus_ == field_.Handle()) SetFocus(button_.Handle());
}

RunInProgress::~RunInProgress() {
    form_.SetCaption(caption_);
    button_.SetText(button_text_);
    field_.SetEnabled(true);
    // Focus is given back only if it was on one of these two controls; focus elsewhere stays where
    // it is now.
    if (focus_ == button_.Handle() || focus_ == field_.Handle()) SetFocus(focus_);
    running_ = false;
}

void RunInProgress::ShowStep(int number) {
    // The last step's number comes from the build plan, so the total in the caption follows
    // BuildSteps().
    const std::string last = std::to_string(BuildSteps().back().number);
    const std::string caption =
        FormatText(win32::texts::kRunningCaption,
                   {{"caption", caption_}, {"step", std::to_string(number)}, {"last", last}});
    form_.SetCaption(caption);
}

}  // namespace brinlo
