#include "tests/fat/image_files.h"

#include <regex>
#include <sstream>

#include "fat/format/mbr_writer.h"
#include "linux/helpers/child_environment.h"
#include "linux/helpers/child_process.h"
#include "linux/write/sequential_writer.h"
#include "linux/system_paths.h"

namespace brinlo::test {

std::expected<std::unique_ptr<linux_port::FdBlockDevice>, std::string> OpenImageDevice(
    const std::filesystem::path& image, bool writable) {
    auto device = linux_port::FdBlockDevice::Open(image.string(), writable);
    if (!device) return std::unexpected(device.error());
    return std::make_unique<linux_port::FdBlockDevice>(std::move(*device));
}

std::expected<ImageVolume, std::string> OpenImage(const std::filesystem::path& image,
                                                  std::uint64_t offset) {
    auto device = OpenImageDevice(image);
    if (!device) return std::unexpected(device.error());
    auto volume = fat::FatVolume::Open(**device, offset);
    if (!volume) return std::unexpected(volume.error());
    return ImageVolume(std::move(*device), std::move(*volume));
}

std::expected<fat::BootSectorProbe, std::string> ProbeImage(const std::filesystem::path& image,
                                                            std::uint64_t offset) {
    auto device = OpenImageDevice(image);
    if (!device) return std::unexpected(device.error());
    return fat::ProbeDevice(**device, offset);
}

std::expected<void, std::string> WriteBootRecordTo(const std::filesystem::path& image,
                                                   int partition) {
    auto device = OpenImageDevice(image, true);
    if (!device) return std::unexpected(device.error());
    return fat::WriteBootRecord(**device, partition, linux_port::kSyslinuxMbr);
}

std::expected<void, std::string> WriteLayout(
    const fat::FatLayout& layout, int fd, const std::function<void(std::uint64_t)>& progress) {
    auto out = linux_port::SequentialWriter::Open(fd, layout.offset(), layout.end());
    if (!out) return std::unexpected(out.error());
    return layout.Write(*out, progress);
}

FsckReport Fsck(const std::filesystem::path& image) {
    const linux_port::ChildOutput out =
        linux_port::RunChildCaptured({"fsck.fat", "-n", image.string()}, linux_port::ChildEnvironment());
    FsckReport report{out.exit_code, {}, {}};
    const std::regex difference("(\\d+):[0-9a-f]{2}/[0-9a-f]{2}");
    const std::regex summary(".*: \\d+ files, \\d+/\\d+ clusters");
    std::istringstream lines(out.text);
    std::string line;
    bool differences = false;
    while (std::getline(lines, line)) {
        if (line.starts_with("fsck.fat ") || std::regex_match(line, summary)) continue;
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
