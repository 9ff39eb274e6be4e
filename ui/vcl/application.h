// The application object: owns the forms, runs the message loop, shows
// modal message boxes and takes the request to end.
#pragma once

#include <windows.h>

#include <memory>
#include <string_view>
#include <vector>

#include "ui/vcl/form.h"

namespace brinlo::vcl {

class TApplication {
public:
    void Initialize();

    // Creates a form; the first one is the main form, whose closing ends
    // the program.
    template <typename Form>
    void CreateForm(Form*& reference) {
        auto form = std::make_unique<Form>();
        reference = form.get();
        form->SetMainForm(forms_.empty());
        forms_.push_back(std::move(form));
    }

    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Shows the main form and dispatches messages until termination is
    // requested. Returns the exit code.
    int Run();
    // A message loop step for tests: handles what is queued, then returns.
    // False once termination was requested.
    bool ProcessMessages();

    // A modal message box owned by the main form and brought to the
    // front with it, so it has the keyboard even after other programs'
    // windows (the steps' consoles) had it. Unicode, so it reads right
    // under any system code page. Returns the button pressed.
    int MessageBox(std::string_view text, std::string_view caption, UINT flags);
    // Ends the message loop once the current handler has returned.
    void Terminate();

    ~TApplication();

private:
    bool Dispatch(MSG& message);

    std::vector<std::unique_ptr<TForm>> forms_;
    bool terminated_ = false;
    int exit_code_ = 0;
};

// The one application object of the program.
TApplication& Application();

}  // namespace brinlo::vcl
