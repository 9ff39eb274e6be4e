/*
 * Validates and compares drive letters with ASCII-only helpers, so no locale setting affects which
 * letters are accepted or matched.
 */
#include "win32/drive_designation.h"

#include "win32/win32_texts.h"

namespace brinlo::win32 {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::expected<DriveDesignation, std::string> DriveDesignation::Parse(std::string_view text) {
    // One trailing backslash is dropped first, so "F:\" and "F:" parse alike, while "F:\\" is
    // refused.
    if (text.size() == 3 && text[2] == '\\') text.remove_suffix(1);
    if (text.size() != 2 || !IsAsciiLetter(text[0]) || text[1] != ':') {
        return std::unexpected(std::string(texts::kBadDrive));
    }
    return DriveDesignation{text[0]};
}

bool DriveDesignation::SameDriveAs(char other_letter) const {
    return Upper(letter_) == Upper(other_letter);
}

bool DriveDesignation::Holds(std::string_view path) const {
    if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) path.remove_prefix(4);
    return path.size() >= 2 && path[1] == ':' && SameDriveAs(path[0]);
}

}  // namespace brinlo::win32
