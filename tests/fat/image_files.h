// The FAT engine over image files in a scratch folder, so the engine's
// tests meet images the real tools made, and the tools judge what it wrote.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fat/fresh/fat_writer.h"
#include "fat/read/fat_reader.h"
#include "fat/read/first_sectors.h"
#include "tests/fat/image_file.h"

namespace brinlo::test {

// The MBR code of the distribution's SYSLINUX, as the tool writes it.
inline constexpr const char* kSyslinuxMbr = "/usr/lib/syslinux/mbr/mbr.bin";

struct ImageDevice {
    std::unique_ptr<ImageFile> held;
};

// A volume with the file it reads through, which lives as long.
class ImageVolume : private ImageDevice, public fat::FatVolume {
public:
    ImageVolume(std::unique_ptr<ImageFile> opened, fat::FatVolume volume)
        : ImageDevice{std::move(opened)}, fat::FatVolume(std::move(volume)) {}
};

std::expected<ImageVolume, std::string> OpenImage(const std::filesystem::path& image,
                                                  std::uint64_t offset = 0);

std::expected<fat::BootSectorProbe, std::string> ProbeImage(const std::filesystem::path& image,
                                                            std::uint64_t offset = 0);

std::expected<void, std::string> WriteBootRecordTo(const std::filesystem::path& image,
                                                   int partition);

// The planned volume written into `image`, its sources read from files.
std::expected<void, std::string> WriteLayout(const fat::FatLayout& layout, ImageFile& image,
                                             const std::function<void(std::uint64_t)>& progress);

// fsck.fat -n beyond its first line and its summary; the differences it
// finds between the boot sector and its backup are kept apart.
struct FsckReport {
    int exit_code = 0;
    std::vector<std::string> complaints;
    std::vector<int> backup_differences;  // offsets into the sector
};
FsckReport Fsck(const std::filesystem::path& image);

}  // namespace brinlo::test
