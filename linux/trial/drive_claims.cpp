/*
 * Reads a drive's FAT volume through its descriptor to learn which firmwares have a loader on it
 * and under which of them the default boot entry's kernel starts, then judges each firmware
 * against that. ReadDriveClaims finds the volume, checks three loader files, runs the boot chain
 * check over the volume's files and keeps its verdict. ClaimFor and DescribeClaims only read the
 * DriveClaims it returns. A failed step leaves the claims unknown, with the reason kept.
 */
#include "linux/trial/drive_claims.h"

#include <unistd.h>

#include <algorithm>

#include "core/boot_chain_texts.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/read/fat_reader.h"
#include "fat/read/first_sectors.h"
#include "linux/device/fd_block_device.h"
#include "linux/linux_texts.h"
#include "linux/unique_fd.h"

namespace brinlo::linux_port {
namespace {

constexpr std::uint64_t kSectorBytes = 512;
// Configurations, modules and setup headers lie well within this; an
// initrd is only looked for, and its tail is not kept.
constexpr std::size_t kKeptBytes = 4 << 20;

std::expected<std::uint64_t, std::string> VolumeOffset(const fat::BlockDevice& device) {
    const auto probe = fat::ProbeDevice(device);
    if (!probe) return std::unexpected(probe.error());
    // A FAT volume at the very start is used as it is, before any partition table is looked at.
    if (probe->fat) return 0;
    // Otherwise the first partition of a FAT type is taken, so a start sector of 2048 gives offset
    // 1048576.
    const auto partition =
        std::find_if(probe->partitions.begin(), probe->partitions.end(),
                     [](const fat::PartitionEntry& p) { return fat::IsFatPartitionType(p.type); });
    if (partition == probe->partitions.end())
        return std::unexpected(std::string(Tr(texts::kTryNoFatVolume)));
    return partition->start_sector * kSectorBytes;
}

DriveReader VolumeReader(const fat::FatVolume& volume) {
    // The reader keeps a reference to the volume, so it is only usable while the volume lives,
    // which here is inside ReadDriveClaims.
    return [&volume](const std::string& drive_path) -> std::optional<std::string> {
        const auto found = volume.Find(drive_path);
        // A lookup error, a missing path and a folder all read as no file.
        if (!found || !found->has_value() || (*found)->folder) return std::nullopt;
        std::string bytes;
        const auto read = volume.ReadFile(**found, [&](std::span<const std::uint8_t> piece) {
            // room is what is left under the limit, and it never goes below zero. With 4194000
            // bytes kept, a 1000-byte piece adds 304 bytes, and later pieces add nothing.
            const std::size_t room = kKeptBytes - std::min(kKeptBytes, bytes.size());
            bytes.append(reinterpret_cast<const char*>(piece.data()), std::min(room, piece.size()));
        });
        // A read that fails part way gives no file, rather than the pieces read so far.
        if (!read) return std::nullopt;
        return bytes;
    };
}

bool Has(const fat::FatVolume& volume, const std::string& path) {
    const auto found = volume.Find(path);
    return found && found->has_value() && !(*found)->folder;
}

bool Under(Firmwares firmwares, Firmware firmware) {
    switch (firmware) {
        case Firmware::kBios:
            return firmwares.bios;
        case Firmware::kUefi64:
            return firmwares.uefi64;
        case Firmware::kUefi32:
            return firmwares.uefi32;
    }
    // A value outside the three listed firmwares counts as under no firmware.
    return false;
}

Firmwares Only(Firmware firmware) {
    return {firmware == Firmware::kBios, firmware == Firmware::kUefi64,
            firmware == Firmware::kUefi32};
}

}  // namespace

DriveClaims ReadDriveClaims(int fd, const std::string& name) {
    DriveClaims claims;
    // The block device owns a duplicate of the descriptor, so the caller's fd stays open when the
    // block device closes its own copy.
    const FdBlockDevice device(UniqueFd(::dup(fd)), name);
    const auto offset = VolumeOffset(device);
    if (!offset) {
        claims.why_unknown = offset.error();
        return claims;
    }
    const auto volume = fat::FatVolume::Open(device, *offset);
    if (!volume) {
        claims.why_unknown = volume.error();
        return claims;
    }
    claims.loaders = {Has(*volume, "/ldlinux.sys"), Has(*volume, "/EFI/BOOT/BOOTX64.EFI"),
                      Has(*volume, "/EFI/BOOT/BOOTIA32.EFI")};
    const BootChainReport report = CheckBootChain(VolumeReader(*volume));
    // Without a configuration the verdict cannot be read, so known stays false.
    if (!report.config_found) {
        claims.why_unknown = FormatText(Tr(texts::kTryNoConfig), {{"config", report.config_path}});
        return claims;
    }
    claims.known = true;
    claims.entry = report.default_entry;
    // The result is either the firmwares under which the default entry starts, or the check's
    // refusal when it starts under none.
    if (auto starts = CheckDefaultStarts(report, claims.loaders)) {
        claims.claimed = *starts;
    } else {
        claims.refused = std::move(starts.error());
    }
    return claims;
}

FirmwareClaim ClaimFor(const DriveClaims& claims, Firmware firmware) {
    // Unknown claims, or a drive that claims nothing, leave every firmware at kUnknown, which
    // still counts.
    if (!claims.known || !claims.claimed.any()) return {};
    // Example: with loaders for BIOS and 64-bit UEFI and only BIOS claimed, BIOS is claimed,
    // 64-bit UEFI is not claimed, and 32-bit UEFI, having no loader, is claimed.
    if (Under(claims.claimed, firmware) || !Under(claims.loaders, firmware)) {
        return {ClaimKind::kClaimed, {}};
    }
    const TextField file{"file", claims.entry.drive_path};
    // An entry that runs an image gets its own reason. Any other entry is told it has the wrong
    // firmware, and the message names just this one.
    const std::string why = claims.entry.runs == EntryRuns::kImage
                                ? FormatText(Tr(texts::kTryImageBiosOnly), {file})
                                : FormatText(Tr(brinlo::texts::kDefaultWrongFirmware),
                                             {file, {"firmwares", NameFirmwares(Only(firmware))}});
    return {ClaimKind::kNotClaimed, why};
}

std::string DescribeClaims(const DriveClaims& claims) {
    if (!claims.known) {
        return FormatText(Tr(texts::kTryClaimsUnknown), {{"reason", claims.why_unknown}});
    }
    if (!claims.claimed.any()) {
        return FormatText(Tr(texts::kTryClaimsNone), {{"reason", claims.refused}});
    }
    return FormatText(Tr(texts::kTryClaims), {{"firmwares", NameFirmwares(claims.claimed)}});
}

}  // namespace brinlo::linux_port
