#include "tests/fat/image_files.h"

#include "fat/mbr_writer.h"
#include "linux/sequential_writer.h"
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

}  // namespace brinlo::test
