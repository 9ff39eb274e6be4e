// Asks and tells on the terminal: the confirmation wants the word "yes"
// typed out, as a keypress is too easy for something that overwrites a disk.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>

#include "core/build_sequence.h"

namespace brinlo::linux_port {

class TerminalPrompter final : public Prompter {
public:
    // `preface` tells what will be written where; it is shown before the
    // question, also when `assume_yes` skips the question itself.
    TerminalPrompter(std::istream& in, std::ostream& out, std::ostream& err, bool assume_yes,
                     std::function<std::string()> preface);

    bool Confirm(std::string_view caption, std::string_view text) override;
    void Inform(std::string_view caption, std::string_view text) override;
    void Warn(std::string_view caption, std::string_view text) override;
    void ReportError(std::string_view caption, std::string_view text) override;

private:
    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
    bool assume_yes_;
    std::function<std::string()> preface_;
};

// The message-box texts break lines with CR LF; a terminal wants LF, and
// no other control character, whatever a message quotes.
std::string TerminalLines(std::string_view text);

}  // namespace brinlo::linux_port
