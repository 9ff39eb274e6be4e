/*
 * Reads a step's share back from the drive and puts what is wrong into words. ReadBackStep first
 * asks MissingOrShort which drive paths are absent, of the other kind or at another size, looking
 * each one up through a single DriveLookup. It then compares every remaining copied file's
 * last-write time with its source's, within FAT's two-second step, and a file whose times differ
 * is marked stale. DescribeFindings turns both lists into Windows paths on the drive and joins the
 * missing text and the stale text with a line break.
 */
#include "win32/step_readback.h"

#include <windows.h>

#include <optional>
#include <unordered_set>

#include "core/fault_messages.h"
#include "core/target_fit.h"
#include "core/text_format.h"
#include "win32/drive_contents.h"
#include "win32/utf8.h"
#include "win32/win32_texts.h"
#include "win32/windows_command_line.h"

namespace brinlo::win32 {
namespace {

// FAT keeps write times to two seconds; anything closer is the same time.
constexpr std::uint64_t kFatTimeStep = 2 * 10'000'000ull;  // in 100 ns units

// Packs the two FILETIME halves into one count of 100 ns units; nothing when the attributes cannot
// be read.
std::optional<std::uint64_t> LastWriteTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

// The absolute difference is taken without unsigned wrap-around: 1.5 s apart (15,000,000) is the
// same time, 2.5 s apart (25,000,000) is not, and exactly 2 s still counts as the same.
bool SameTime(std::uint64_t a, std::uint64_t b) { return (a > b ? a - b : b - a) <= kFatTimeStep; }

}  // namespace

ReadBackFindings ReadBackStep(const DriveDesignation& drive, const DriveLayout& share) {
    ReadBackFindings findings;
    DriveLookup on_drive{drive};
    findings.missing =
        MissingOrShort(share, [&](const std::string& path) { return on_drive.Find(path); });
    // A set of the missing paths, so that a file already reported as missing is not reported as
    // stale too.
    const std::unordered_set<std::string> missing(findings.missing.begin(), findings.missing.end());
    for (const DriveEntry& entry : share.entries) {
        // Folders have no write time to compare, and entries with an empty source tail are left
        // out as well.
        if (entry.folder || entry.source_tail.empty()) continue;
        std::string path(entry.drive_path);
        if (missing.contains(path)) continue;
        const auto source = LastWriteTime(share.SourceOf(entry).wstring());
        const auto copied = on_drive.LastWriteTime(path);
        // A time that either side cannot give also counts as stale, so a file is never passed as
        // current unless both times were read.
        if (!source || !copied || !SameTime(*source, *copied)) {
            findings.stale.push_back(std::move(path));
        }
    }
    return findings;
}

std::string DescribeFindings(const DriveDesignation& drive, const ReadBackFindings& findings) {
    const auto on_drive = [&](const std::vector<std::string>& paths) {
        std::vector<std::string> shown;
        for (const std::string& path : paths) shown.push_back(WindowsPath(drive, path));
        return shown;
    };
    // Empty when nothing is missing, so the stale text below does not start with a blank line.
    std::string text =
        findings.missing.empty() ? std::string{} : DescribeMissing(on_drive(findings.missing));
    if (!findings.stale.empty()) {
        if (!text.empty()) text.push_back('\n');
        text += FormatText(texts::kStaleOnDrive, {{"list", NamedPaths(on_drive(findings.stale))}});
    }
    return text;
}

}  // namespace brinlo::win32
