// The drive the user typed, reduced to the one form that is safe to splice
// into command lines: a letter and a colon.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace brinlo::win32 {

class DriveDesignation {
public:
    // Accepts "F:" or "F:\" (either case). Anything else, including blanks,
    // paths, shell metacharacters and non-ASCII text, is refused with the
    // message the user sees.
    static std::expected<DriveDesignation, std::string> Parse(std::string_view text);

    // "F:" with the letter as typed; the installer gets exactly this.
    std::string text() const { return std::string{letter_, ':'}; }
    // "F:\", the form Windows wants for a root directory.
    std::string root() const { return std::string{letter_, ':', '\\'}; }
    // The same drive, whatever the case of its letter.
    bool SameDriveAs(char other_letter) const;
    // Whether an absolute path ("F:\dir\x.exe", "\\?\F:\x") lies on this drive.
    bool Holds(std::string_view path) const;

private:
    explicit DriveDesignation(char letter) : letter_(letter) {}
    char letter_;
};

}  // namespace brinlo::win32
