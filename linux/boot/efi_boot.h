// The UEFI half of every drive: for 64-bit UEFI, and for 32-bit where the
// installed syslinux-efi carries that build, the EFI loader under the
// firmware's fallback name in /EFI/BOOT (BOOTX64.EFI, BOOTIA32.EFI), its
// ldlinux, the EFI builds of the modules the configuration runs with the
// libraries they load in a folder of their own, and the configuration that
// loader reads first. All of it joins the layout as files with a source,
// so the writers copy it and the read-back checks it.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/boot_chain.h"
#include "core/drive_layout.h"
#include "core/syslinux_config.h"
#include "fat/read/fat_reader.h"

namespace brinlo::linux_port {

// Where Debian's syslinux-efi keeps one EFI build, and where it goes.
struct EfiBuild {
    std::filesystem::path loader;       // syslinux.efi
    std::filesystem::path modules_dir;  // its ldlinux and modules
    std::string boot_name;              // the firmware's fallback name for it
    std::string core_name;              // ldlinux.e64, beside the loader
    std::string module_folder;          // below /EFI/BOOT
    // The configuration name this build tries first in its folder.
    std::string config_name;
    bool required = true;  // refused without it; else left out quietly
};

inline const EfiBuild kEfi64Build{"/usr/lib/SYSLINUX.EFI/efi64/syslinux.efi",
                                  "/usr/lib/syslinux/modules/efi64",
                                  "BOOTX64.EFI",
                                  "ldlinux.e64",
                                  "x64",
                                  "syslinux.cfg",
                                  true};
// The 32-bit loader tries syslia32.cfg before syslinux.cfg.
inline const EfiBuild kEfi32Build{"/usr/lib/SYSLINUX.EFI/efi32/syslinux.efi",
                                  "/usr/lib/syslinux/modules/efi32",
                                  "BOOTIA32.EFI",
                                  "ldlinux.e32",
                                  "ia32",
                                  "syslia32.cfg",
                                  false};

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
    // Labels of kernels that will not start under UEFI.
    std::vector<std::string> kernels_bios_only;
    bool uefi32 = false;  // the 32-bit build is there too
    std::vector<std::shared_ptr<const OwnedFile>> configs;
};

// What /EFI/BOOT will hold for the configuration the BIOS loader reads from
// the drive-to-be `read`. Refused when a required build is not installed.
// `menu_same_as`: the installer's module the tree's menu is byte for byte,
// when it goes by another name; that module's EFI build then serves.
std::expected<EfiBoot, std::string> PlanEfiBoot(const DriveReader& read,
                                                const std::vector<EfiBuild>& builds = {kEfi64Build,
                                                                                       kEfi32Build},
                                                const std::string& menu_same_as = {});

// The firmwares the drive is written for: BIOS, and the UEFI widths whose
// loader goes to /EFI/BOOT.
brinlo::Firmwares WrittenFor(const EfiBoot& efi);

// One line of the firmwares the drive boots under: of those it is written
// for, the ones its default entry `starts` under, BIOS only with
// `bios_boot_code` in the MBR, UEFI with the Secure Boot condition; and
// briefly why the others are left out.
std::string DescribeFirmwares(const EfiBoot& efi, brinlo::Firmwares starts,
                              bool bios_boot_code = true);

// A warning when the volume's /EFI/BOOT holds files this run does not
// write or holds them with other bytes: it belongs to another loader.
std::string DescribeForeignEfiBoot(const fat::FatVolume& volume, const EfiBoot& efi);

}  // namespace brinlo::linux_port
