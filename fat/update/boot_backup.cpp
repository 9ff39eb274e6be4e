/*
 * Rereads the volume's boot sector. If it parses as a FAT boot record, each sector that
 * BackupCopies names is copied to its backup place, and then the device is synced.
 */
#include "fat/update/boot_backup.h"

#include <vector>

#include "fat/format/boot_sector.h"
#include "fat/format/constants.h"
#include "fat/format/fs_info.h"

namespace brinlo::fat {

std::expected<void, std::string> RefreshBootBackup(BlockDevice& device,
                                                   std::uint64_t volume_offset) {
    Sector boot{};
    if (auto read = device.ReadAt(volume_offset, boot); !read) return read;
    const auto record = ParseFatBootSector(boot);
    // A boot sector that does not parse ends with success, having written nothing and without
    // syncing.
    if (!record) return {};
    std::vector<std::uint8_t> sector(record->sector_bytes);
    for (const SectorCopy& copy : BackupCopies(*record)) {
        if (auto read =
                device.ReadAt(volume_offset + std::uint64_t{copy.sector} * sector.size(), sector);
            !read) {
            return read;
        }
        // An FSInfo that does not say it is one is not spread further.
        if (copy.sector != 0 && !IsInfoSector(sector)) continue;
        if (auto written =
                device.WriteAt(volume_offset + std::uint64_t{copy.copy} * sector.size(), sector);
            !written) {
            return written;
        }
    }
    return device.Sync();
}

}  // namespace brinlo::fat
