/*
 * Writes each prompter message under its caption through the translated kCaptioned template.
 * Informational text goes to the output stream; warnings, errors and confirmations go to the error
 * stream. Confirm shows the preface first, returns true at once under assume_yes, and otherwise
 * reads one line and accepts only "yes".
 */
#include "linux/cli/terminal_prompter.h"

#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {

// Drops every CR so CR LF breaks become plain LF, then leaves any other control characters to
// PrintableLines.
std::string TerminalLines(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != '\r') out.push_back(c);
    }
    return PrintableLines(out);
}

namespace {

std::string Captioned(std::string_view caption, std::string_view text) {
    return FormatText(Tr(texts::kCaptioned), {{"caption", caption}, {"text", TerminalLines(text)}});
}

}  // namespace

TerminalPrompter::TerminalPrompter(std::istream& in, std::ostream& out, std::ostream& err,
                                   bool assume_yes, std::function<std::string()> preface)
    : in_(in), out_(out), err_(err), assume_yes_(assume_yes), preface_(std::move(preface)) {}

bool TerminalPrompter::Confirm(std::string_view caption, std::string_view text) {
    if (preface_) err_ << TerminalLines(preface_()) << "\n\n";
    err_ << Captioned(caption, text) << '\n';
    if (assume_yes_) return true;
    err_ << Tr(texts::kAskYes) << std::flush;
    std::string answer;
    std::getline(in_, answer);
    while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\r')) answer.pop_back();
    if (answer == "yes") return true;
    err_ << Tr(texts::kDeclined) << '\n';
    return false;
}

void TerminalPrompter::Inform(std::string_view caption, std::string_view text) {
    out_ << Captioned(caption, text) << std::endl;
}

void TerminalPrompter::Warn(std::string_view caption, std::string_view text) {
    err_ << Captioned(caption, text) << std::endl;
}

void TerminalPrompter::ReportError(std::string_view caption, std::string_view text) {
    err_ << Captioned(caption, text) << std::endl;
}

}  // namespace brinlo::linux_port
