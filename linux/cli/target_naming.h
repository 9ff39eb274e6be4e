// A target typed as a stable name (/dev/disk/by-id/..., /dev/disk/by-label/...,
// or any other link to a device or an image) is shown with what it leads to,
// so the confirmation and the messages say which device the name means now.
// The run itself opens the name once and holds what it found, whatever the
// link does meanwhile.
#pragma once

#include <string>
#include <string_view>

#include "core/build_sequence.h"

namespace brinlo::linux_port {

class TargetNaming {
public:
    explicit TargetNaming(std::string typed);

    // "/dev/disk/by-id/usb-X-part1 (/dev/sdb1)" for a link; else as typed.
    const std::string& shown() const { return shown_; }
    // `text` with every mention of the typed name as shown(). A name
    // without a '/' is left alone: it could be a word of the message itself.
    std::string operator()(std::string_view text) const;

private:
    std::string typed_;
    std::string shown_;
};

// Passes everything on to `inner` with the target named as `naming` shows it.
class TargetNamingPrompter final : public Prompter {
public:
    TargetNamingPrompter(Prompter& inner, const TargetNaming& naming)
        : inner_(inner), naming_(naming) {}

    bool Confirm(std::string_view caption, std::string_view text) override;
    void Inform(std::string_view caption, std::string_view text) override;
    void Warn(std::string_view caption, std::string_view text) override;
    void ReportError(std::string_view caption, std::string_view text) override;

private:
    Prompter& inner_;
    const TargetNaming& naming_;
};

}  // namespace brinlo::linux_port
