// The main window while a run is in progress: the start button and the
// drive field are disabled and the button shows the step that runs. All
// of it is given back when the run ends, however it ends.
#pragma once

#include <windows.h>

#include <string>

#include "ui/vcl/std_controls.h"

namespace brinlo {

class RunInProgress {
public:
    // `running` is set for the lifetime of the object.
    RunInProgress(vcl::TButton& button, vcl::TEdit& field, bool& running);
    ~RunInProgress();
    RunInProgress(const RunInProgress&) = delete;
    RunInProgress& operator=(const RunInProgress&) = delete;

    // Shows on the button that step `number` runs, e.g. "第 6/9 步".
    void ShowStep(int number);

private:
    vcl::TButton& button_;
    vcl::TEdit& field_;
    bool& running_;
    std::string button_text_;
    HWND focus_;  // given back to the control that had the keyboard
};

}  // namespace brinlo
