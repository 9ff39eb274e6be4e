// The FAT engine over image files in a scratch folder, through the Linux
// block device, so the engine's tests meet images the real tools made.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fat/read/first_sectors.h"
#include "fat/read/fat_reader.h"
#include "fat/fresh/fat_writer.h"
#include "linux/device/fd_block_device.h"

namespace brinlo::test {

struct ImageDevice {
    std::unique_ptr<linux_port::FdBlockDevice> held;
};

// A volume with the device it reads through, which lives as long.
class ImageVolume : private ImageDevice, public fat::FatVolume {
public:
    ImageVolume(std::unique_ptr<linux_port::FdBlockDevice> opened, fat::FatVolume volume)
        : ImageDevice{std::move(opened)}, fat::FatVolume(std::move(volume)) {}
};

// The image opened for reading or writing; the reason when it cannot be.
std::expected<std::unique_ptr<linux_port::FdBlockDevice>, std::string> OpenImageDevice(
    const std::filesystem::path& image, bool writable = false);

std::expected<ImageVolume, std::string> OpenImage(const std::filesystem::path& image,
                                                  std::uint64_t offset = 0);

std::expected<fat::BootSectorProbe, std::string> ProbeImage(const std::filesystem::path& image,
                                                            std::uint64_t offset = 0);

std::expected<void, std::string> WriteBootRecordTo(const std::filesystem::path& image,
                                                   int partition);

// The planned volume written into the open image `fd`.
std::expected<void, std::string> WriteLayout(
    const fat::FatLayout& layout, int fd, const std::function<void(std::uint64_t)>& progress);

// fsck.fat -n beyond its first line and its summary; the differences it
// finds between the boot sector and its backup are kept apart.
struct FsckReport {
    int exit_code = 0;
    std::vector<std::string> complaints;
    std::vector<int> backup_differences;  // offsets into the sector
};
FsckReport Fsck(const std::filesystem::path& image);

}  // namespace brinlo::test
