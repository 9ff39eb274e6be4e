// The main window while a run is in progress: the drive field is disabled,
// the start button reads 停止 and the caption shows the step that runs.
// All of it is given back when the run ends, however it ends.
#pragma once

#include <windows.h>

#include <string>

#include "ui/vcl/form.h"
#include "ui/vcl/std_controls.h"

namespace brinlo {

class RunInProgress {
public:
    // `running` is set for the lifetime of the object.
    RunInProgress(vcl::TForm& form, vcl::TButton& button, vcl::TEdit& field, bool& running);
    ~RunInProgress();
    RunInProgress(const RunInProgress&) = delete;
    RunInProgress& operator=(const RunInProgress&) = delete;

    // Shows in the caption that step `number` runs, e.g. "… - 第 6/9 步".
    void ShowStep(int number);

private:
    vcl::TForm& form_;
    vcl::TButton& button_;
    vcl::TEdit& field_;
    bool& running_;
    std::string caption_;
    std::string button_text_;
    HWND focus_;  // given back to the control that had the keyboard
};

}  // namespace brinlo
