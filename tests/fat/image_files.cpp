/*
 * Connects the FAT engine to image files on disk and runs the real checking tool against them.
 * OpenImage keeps the opened file on the heap beside the volume that reads through it. WriteLayout
 * streams a planned layout into the byte range between its offset and end, and Fsck runs fsck.fat
 * read-only and splits what it prints into complaints and boot-sector backup differences.
 */
#include "tests/fat/image_files.h"

#include <regex>
#include <sstream>

#include "fat/format/mbr_writer.h"
#include "tests/fat/image_stream.h"
#include "tests/fat/real_tools.h"

namespace brinlo::test {

std::expected<ImageVolume, std::string> OpenImage(const std::filesystem::path& image,
                                                  std::uint64_t offset) {
    auto file = ImageFile::Open(image);
    if (!file) return std::unexpected(file.error());
    // The volume reads through the file where it is: it must not move.
    auto held = std::make_unique<ImageFile>(std::move(*file));
    auto volume = fat::FatVolume::Open(*held, offset);
    if (!volume) return std::unexpected(volume.error());
    return ImageVolume(std::move(held), std::move(*volume));
}

std::expected<fat::BootSectorProbe, std::string> ProbeImage(const std::filesystem::path& image,
                                                            std::uint64_t offset) {
    auto file = ImageFile::Open(image);
    if (!file) return std::unexpected(file.error());
    // The file is closed as soon as this returns, so the probe result must not depend on the open
    // file.
    return fat::ProbeDevice(*file, offset);
}

std::expected<void, std::string> WriteBootRecordTo(const std::filesystem::path& image,
                                                   int partition) {
    auto file = ImageFile::Open(image, ImageFile::Mode::kWrite);
    if (!file) return std::unexpected(file.error());
    return fat::WriteBootRecord(*file, partition, kSyslinuxMbr);
}

std::expected<void, std::string> WriteLayout(const fat::FatLayout& layout, ImageFile& image,
                                             const std::function<void(std::uint64_t)>& progress) {
    auto out = ImageStream::Open(image, layout.offset(), layout.end());
    if (!out) return std::unexpected(out.error());
    return layout.Write(*out, progress);
}

FsckReport Fsck(const std::filesystem::path& image) {
    const ToolOutput out = RunCaptured({"fsck.fat", "-n", image.string()});
    FsckReport report{out.exit_code, {}, {}};
    // A difference is printed as "offset:old/new", with the old and new bytes in two-digit hex.
    const std::regex difference("(\\d+):[0-9a-f]{2}/[0-9a-f]{2}");
    const std::regex summary(".*: \\d+ files, \\d+/\\d+ clusters");
    std::istringstream lines(out.text);
    std::string line;
    bool differences = false;
    while (std::getline(lines, line)) {
        // The version line and the summary of files and clusters are dropped, since they change
        // with every image.
        if (line.starts_with("fsck.fat ") || std::regex_match(line, summary)) continue;
        // The lines that follow, up to "Not automatically fixing this.", list differences and are
        // collected, not kept as complaints.
        if (line == "There are differences between boot sector and its backup.") {
            differences = true;
            continue;
        }
        if (differences) {
            if (line == "  Not automatically fixing this.") {
                differences = false;
                continue;
            }
            if (line.starts_with("This is mostly harmless. Differences:")) continue;
            for (std::sregex_iterator it(line.begin(), line.end(), difference), end; it != end;
                 ++it) {
                report.backup_differences.push_back(std::stoi((*it)[1]));
            }
            // A line made only of differences, commas and spaces is consumed. Any other text on it
            // stays a complaint.
            if (std::regex_replace(line, difference, "").find_first_not_of(" ,") ==
                std::string::npos) {
                continue;
            }
        }
        report.complaints.push_back(line);
    }
    return report;
}

}  // namespace brinlo::test
