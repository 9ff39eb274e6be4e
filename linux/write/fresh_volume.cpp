/*
 * Plans a new volume before anything is written, then writes it in one front-to-back pass.
 * CheckFits makes or fetches the plan and picks the volume ID. Prepare needs that plan: it has the
 * subclass's Create ready the storage, streams the plan through a SequentialWriter from the
 * partition start, and records the resulting FAT32 layout on the target. Copy then has nothing
 * left to add.
 */
#include "linux/write/fresh_volume.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include "core/build_plan.h"
#include "core/byte_units.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "linux/helpers/interrupts.h"
#include "linux/linux_texts.h"
#include "linux/write/sequential_writer.h"
#include "linux/write/source_files.h"

namespace brinlo::linux_port {

std::expected<void, std::string> FreshVolume::CheckFits(const DriveLayout& layout, const StepParts&,
                                                        const VolumeLook&) {
    const std::uint64_t bytes = DiskBytes();
    // 34 MiB is 35,651,584 bytes, so a 30 MiB image or disk is refused here before any planning.
    if (bytes < kSmallestFreshDisk) {
        return std::unexpected(FormatText(
            Tr(texts::kBadImageSize),
            {{"size", FormatBytes(bytes)}, {"minimum", FormatBytes(kSmallestFreshDisk)}}));
    }
    const auto plan = [&] { return fat::FreshDisk::Plan(layout, bytes, name_, InspectSource); };
    // A target working alone keeps the plan for itself, and a clock-based ID needs no check
    // against other volumes.
    if (!plans_) {
        auto planned = plan();
        if (!planned) return std::unexpected(std::move(planned.error()));
        plan_ = std::make_shared<const fat::FreshDisk>(std::move(*planned));
        identity_ = fat::FreshIdentity::FromClock();
        return {};
    }
    // With several targets, those of the same layout and size share one plan, and the ID comes
    // from FreshPlans so no two volumes of the run get the same one.
    auto shared = plans_->Get(layout, bytes, plan);
    if (!shared) return std::unexpected(std::move(shared.error()));
    plan_ = std::move(*shared);
    identity_ = plans_->NewIdentity();
    return {};
}

std::expected<void, std::string> FreshVolume::Prepare(const DriveLayout&,
                                                      ProgressReport& progress) {
    const auto fail = [&](const std::string& reason) {
        return std::unexpected(
            FormatText(Tr(texts::kImageNotCreated), {{"target", name_}, {"reason", reason}}));
    };
    // Given up with this call, also where it fails before the writing.
    HeldSeat seat(std::exchange(shared_, {}));
    // Create must run before the writer is opened, because the writer needs target_'s descriptor.
    // plan_ must already be set by a successful CheckFits.
    if (auto created = Create(); !created) return created;
    progress.StepStarted(kFreshWriteStep,
                         FormatText(Tr(texts::kWritingFreshImage), {{"target", name_}}),
                         plan_->file_bytes(), plan_->files());
    // The writer spans the partition start up to the planned disk size and takes over the seat
    // released above.
    auto out = SequentialWriter::Open(target_->fd(), fat::kPartitionStart, plan_->disk_bytes(),
                                      StopAsked, std::move(seat));
    if (!out) {
        progress.End();
        return fail(out.error());
    }
    const auto written = plan_->Write(
        target_->device(), *out, mbr_code_, identity_,
        [&](std::uint64_t bytes, std::uint64_t files) { progress.Advance(bytes, files); });
    if (!written) {
        progress.End();
        return fail(written.error());
    }
    progress.StepDone();
    // The kernel learns of the new partition of a disk at once, so its
    // device appears without replugging.
    if (target_->kind() == TargetKind::kDisk) ::ioctl(target_->fd(), BLKRRPART);
    target_->LaidOut(fat::kPartitionStart, fat::FatInfo{.type = fat::FatType::kFat32,
                                                        .bytes_per_cluster = plan_->cluster_bytes(),
                                                        .size_bytes = plan_->volume_bytes()});
    // Written: the read-back that follows should not find it still held
    // (a plan shared goes with the last target that holds it).
    plan_.reset();
    // plan_ is now released, so a plan shared with other targets stays alive only through them.
    return {};
}

}  // namespace brinlo::linux_port
