// The sequence's questions and reports as modal message boxes.
#pragma once

#include "core/build_sequence.h"
#include "ui/vcl/application.h"

namespace brinlo {

// Implements Prompter with modal boxes shown through the application, which gives them the main
// form as owner when it has one.
class MessageBoxPrompter final : public Prompter {
public:
    explicit MessageBoxPrompter(vcl::TApplication& application) : application_(application) {}

    bool Confirm(std::string_view caption, std::string_view text) override;
    void Inform(std::string_view caption, std::string_view text) override;
    void Warn(std::string_view caption, std::string_view text) override;
    void ReportError(std::string_view caption, std::string_view text) override;

private:
    // Held by reference, so the application must outlive the prompter.
    vcl::TApplication& application_;
};

}  // namespace brinlo
