/*
 * Copies the tree into a FAT volume that already exists and leaves what it holds in place. Open
 * must run first, because CheckFits, Describe and Copy all dereference target_. CheckFits opens
 * the volume to count free space, reads all its entries to find paths where the layout wants the
 * other kind of entry, and then checks space. Describe reports free_bytes_, which stays 0 until
 * CheckFits has run. Each Copy hands one step to a fresh mtools copier on the target's descriptor.
 */
#include "linux/existing_volume.h"

#include "core/byte_units.h"
#include "core/fault_messages.h"
#include "core/target_fit.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_reader.h"
#include "linux/drive_readback.h"
#include "linux/linux_texts.h"
#include "linux/mtools_copier.h"

namespace brinlo::linux_port {

ExistingVolume::ExistingVolume(std::string name, SystemPaths system, Environment env)
    : name_(std::move(name)), system_(std::move(system)), env_(std::move(env)) {}

std::vector<std::string> ExistingVolume::Tools() const { return {"mcopy", "mmd", "mdir"}; }

std::expected<void, std::string> ExistingVolume::Open() {
    auto target = Target::OpenVolume(name_, system_);
    if (!target) return std::unexpected(std::move(target.error()));
    target_.emplace(std::move(*target));
    return {};
}

// What the volume already holds must leave room for the tree and not stand
// where the steps write the other kind of thing. Free space is counted
// from the FAT itself: the free count a volume keeps is often stale on
// drives that were used elsewhere.
std::expected<void, std::string> ExistingVolume::CheckFits(const DriveLayout& layout) {
    // Any failure to read the volume is reported as free space unknown, with the reader's reason
    // inside.
    const auto unknown = [&](const std::string& reason) {
        return std::unexpected(
            FormatText(Tr(texts::kFreeUnknown), {{"target", name_}, {"reason", reason}}));
    };
    const auto volume = fat::FatVolume::Open(target_->device(), target_->volume_offset());
    if (!volume) return unknown(volume.error());
    free_bytes_ = volume->FreeBytes();
    // A full walk of every entry, with the volume opened a second time from the device.
    const auto contents = DriveContents::Read(target_->device(), target_->volume_offset());
    if (!contents) return unknown(contents.error());
    const auto conflicts =
        KindConflicts(layout, [&](const std::string& path) { return contents->KindOf(path); });
    // Kind conflicts are reported before the space check runs.
    if (!conflicts.empty()) return std::unexpected(DescribeFaults(conflicts));
    return CheckSpace(layout, volume->cluster_bytes(), free_bytes_, name_);
}

std::string ExistingVolume::Describe() const {
    const std::string_view kind = target_->kind() == TargetKind::kPartition ? Tr(texts::kKindPartition)
                                  : target_->kind() == TargetKind::kDisk   ? Tr(texts::kKindDisk)
                                                                           : Tr(texts::kKindImage);
    return FormatText(Tr(texts::kSummaryExisting),
                      {{"target", name_},
                       {"kind", kind},
                       {"fs", fat::FatTypeName(target_->fat().type)},
                       {"size", FormatBytes(target_->fat().size_bytes)},
                       {"free", FormatBytes(free_bytes_)}});
}

int ExistingVolume::Copy(const Step& step, const DriveLayout& part, ProgressReport& progress,
                         bool& wrote) {
    // Set before the copy starts, so a copier that fails early still counts as having written.
    wrote = true;
    MtoolsCopier copier(env_, ToolTarget(*target_), target_->fd(), progress);
    // A copy-file step gets the part's entries; every other step kind copies a folder.
    return step.kind == StepKind::kCopyFile ? copier.CopyFiles(step.target, part.entries)
                                            : copier.CopyFolder(step.target, part);
}

std::string ExistingVolume::State() const {
    return FormatText(Tr(texts::kStateIncomplete), {{"target", name_}});
}

}  // namespace brinlo::linux_port
