// The UEFI half of every drive: the EFI build of the installer's loader as
// the firmware's fallback /EFI/BOOT/BOOTX64.EFI, its ldlinux, the EFI builds
// of the modules the configuration runs with the libraries they load, and
// the configuration the EFI loader reads there. All of it joins the layout
// as files with a source, so the writers copy it and the read-back checks it.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/drive_layout.h"
#include "core/syslinux_config.h"
#include "linux/fat_reader.h"
#include "linux/mtools_copier.h"

namespace brinlo::linux_port {

// Where Debian's syslinux-efi keeps one EFI build.
struct EfiBuild {
    std::filesystem::path loader;       // syslinux.efi
    std::filesystem::path modules_dir;  // its ldlinux and modules
    std::string boot_name;              // the firmware's fallback name for it
    std::string core_name;              // ldlinux.e64
};

inline const EfiBuild kEfi64Build{"/usr/lib/SYSLINUX.EFI/efi64/syslinux.efi",
                                  "/usr/lib/syslinux/modules/efi64", "BOOTX64.EFI",
                                  "ldlinux.e64"};

// A file of this run's own, removed when the last holder goes.
class OwnedFile {
public:
    static std::expected<std::shared_ptr<const OwnedFile>, std::string> Write(
        const std::string& text);
    ~OwnedFile();
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    explicit OwnedFile(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

struct EfiBoot {
    // /EFI, /EFI/BOOT, then the files; empty with --no-efi.
    std::vector<DriveEntry> entries;
    // Modules with no EFI build, kernels without the EFI stub.
    std::vector<std::string> warnings;
    // Labels and files of kernels that will not start under UEFI.
    std::vector<std::string> kernels_bios_only;
    std::shared_ptr<const OwnedFile> config;
};

// What /EFI/BOOT will hold for the configuration the BIOS loader reads from
// the drive-to-be `read`. Refused when the EFI build is not installed.
std::expected<EfiBoot, std::string> PlanEfiBoot(const DriveReader& read,
                                                const EfiBuild& build = kEfi64Build);

// The firmwares the drive will boot under, with the word on Secure Boot.
std::string DescribeFirmwares(const EfiBoot& efi);

// A warning when the volume's /EFI/BOOT holds files this run does not
// write or holds them with other bytes: it belongs to another loader.
std::string DescribeForeignEfiBoot(const FatVolume& volume, const EfiBoot& efi);

// Copies the files into an existing volume; the exit code.
int CopyEfiBoot(MtoolsCopier& copier, const EfiBoot& efi);

// The part of the layout that is the UEFI half, for the read-back.
DriveLayout EfiBootLayout(const EfiBoot& efi);

}  // namespace brinlo::linux_port
