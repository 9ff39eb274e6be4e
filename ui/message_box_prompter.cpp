/*
 * Maps each Prompter call onto a modal message box of the application, passing the text through
 * win32::FitForBox first. Only Confirm reads the answer, and it is true exactly when Yes is
 * pressed.
 */
#include "ui/message_box_prompter.h"

#include "win32/box_text.h"

namespace brinlo {

bool MessageBoxPrompter::Confirm(std::string_view caption, std::string_view text) {
    return application_.MessageBox(win32::FitForBox(text), caption, MB_ICONQUESTION | MB_YESNO) ==
           IDYES;
}

void MessageBoxPrompter::Inform(std::string_view caption, std::string_view text) {
    application_.MessageBox(win32::FitForBox(text), caption, MB_OK);
}

void MessageBoxPrompter::Warn(std::string_view caption, std::string_view text) {
    application_.MessageBox(win32::FitForBox(text), caption, MB_OK | MB_ICONWARNING);
}

void MessageBoxPrompter::ReportError(std::string_view caption, std::string_view text) {
    application_.MessageBox(win32::FitForBox(text), caption, MB_OK | MB_ICONERROR);
}

}  // namespace brinlo
