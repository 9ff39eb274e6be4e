/*
 * Prepares and writes an update onto a FAT volume that already exists. Open must succeed first,
 * since every other method uses target_; CheckFits then checks the sector size and
 * file-versus-folder clashes and plans the update into update_, which Describe and Copy read. Copy
 * writes one step of the layout through the planned update, feeding source bytes from a read-ahead
 * seat and falling back to direct reads for files the seat does not give. State gives the message
 * for a volume left incomplete.
 */
#include "linux/write/existing_volume.h"

#include <cstring>

#include "core/byte_units.h"
#include "core/fault_messages.h"
#include "core/target_fit.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "linux/drive_readback.h"
#include "linux/helpers/interrupts.h"
#include "linux/linux_texts.h"
#include "linux/write/source_feed.h"
#include "linux/write/source_files.h"

namespace brinlo::linux_port {
namespace {

// SYSLINUX installs its loader only on volumes of 512-byte sectors.
constexpr std::uint32_t kLoaderSectorBytes = 512;

}  // namespace

// On failure target_ stays empty and the opening error is passed up unchanged.
std::expected<void, std::string> ExistingVolume::Open() {
    auto target = Target::OpenVolume(name_, system_);
    if (!target) return std::unexpected(std::move(target.error()));
    target_.emplace(std::move(*target));
    return {};
}

// Nothing on the volume may stand where the steps write the other kind of
// thing, and every step must fit as the volume is allocated: free space
// counted from the FAT itself (the free count a volume keeps is often
// stale), with what the replaced files give back.
std::expected<void, std::string> ExistingVolume::CheckFits(const DriveLayout& layout,
                                                           const StepParts& parts,
                                                           const VolumeLook& look) {
    // Wraps a failure to read the volume in the message that its free space is unknown, naming the
    // target.
    const auto unknown = [&](const std::string& reason) {
        return std::unexpected(
            FormatText(Tr(texts::kFreeUnknown), {{"target", name_}, {"reason", reason}}));
    };
    // Checked before the volume is read at all, so a volume with another sector size is refused
    // without further work.
    if (target_->fat().sector_bytes != kLoaderSectorBytes) {
        return std::unexpected(FormatText(
            Tr(texts::kLoaderSectorSize),
            {{"target", name_}, {"bytes", std::to_string(target_->fat().sector_bytes)}}));
    }
    {
        // Held only for these checks: the plan below reads what it needs itself.
        const auto volume = fat::FatVolume::Open(target_->device(), target_->volume_offset());
        if (!volume) return unknown(volume.error());
        // The optional look callback sees the opened volume before its contents are loaded.
        if (look) look(*volume);
        DriveContents contents;
        if (auto loaded = contents.LoadAlong(*volume, layout); !loaded)
            return unknown(loaded.error());
        // Each layout path is checked against what the volume holds there, as file or folder; any
        // clash refuses the whole plan, with every fault described.
        const auto conflicts =
            KindConflicts(layout, [&](const std::string& path) { return contents.KindOf(path); });
        if (!conflicts.empty()) return std::unexpected(DescribeFaults(conflicts));
    }
    // The files the loader's installer adds after the copies.
    std::uint64_t tools_bytes = 0;
    // Files with no source tail are not copied from the source, so their sizes are reserved apart:
    // two such files of 100 and 200 bytes reserve 300.
    for (const DriveEntry& entry : layout.entries) {
        if (!entry.folder && entry.source_tail.empty()) tools_bytes += entry.size;
    }
    // update_ is set only when planning succeeds, and Describe and Copy depend on it.
    auto update = fat::VolumeUpdate::Plan(target_->device(), target_->volume_offset(), parts(),
                                          tools_bytes, InspectSource, ReadSource, name_);
    if (!update) return std::unexpected(std::move(update.error()));
    update_.emplace(std::move(*update));
    return {};
}

std::string ExistingVolume::Describe() const {
    // Anything not a partition or a whole disk is described as an image.
    const std::string_view kind = target_->kind() == TargetKind::kPartition
                                      ? Tr(texts::kKindPartition)
                                  : target_->kind() == TargetKind::kDisk ? Tr(texts::kKindDisk)
                                                                         : Tr(texts::kKindImage);
    std::string text = FormatText(Tr(texts::kSummaryExisting),
                                  {{"target", name_},
                                   {"kind", kind},
                                   {"fs", fat::FatTypeName(target_->fat().type)},
                                   {"size", FormatBytes(target_->fat().size_bytes)},
                                   {"free", FormatBytes(update_ ? update_->free_bytes() : 0)}});
    // The given-back line appears only when the replaced files free some space.
    if (update_ && update_->given_back_bytes() > 0) {
        text += '\n';
        text += FormatText(Tr(texts::kSummaryGivenBack),
                           {{"bytes", FormatBytes(update_->given_back_bytes())}});
    }
    return text;
}

// Sources come from a feed of their own, from the first file the update
// asks for on; the files it leaves alone are passed over.
CopyResult ExistingVolume::Copy(std::size_t index, const DriveLayout& part,
                                ProgressReport& progress) {
    // Empty until the first read: the seat starts only when the update first asks for a source.
    HeldSeat ahead;
    const auto start = [&](const std::filesystem::path& first) {
        const std::string& root = part.source_root.native();
        const std::string& wanted = first.native();
        // Finds the entry whose source path is the root, one character, then its tail; the length
        // test keeps a longer path with the same ends from matching. With no match, at ends at
        // entries.size().
        std::size_t at = 0;
        for (; at < part.entries.size(); ++at) {
            const SourceText tail = part.entries[at].source_tail;
            if (!part.entries[at].folder && !tail.empty() &&
                wanted.size() == root.size() + 1 + tail.size() && wanted.starts_with(root) &&
                wanted.ends_with(tail)) {
                break;
            }
        }
        ahead = HeldSeat::Alone();
        // Expects the layout's files from that entry on, so files the update passes over before it
        // are never queued.
        ahead.Expect(LayoutFiles(part, at, true));
    };
    const fat::SourceReader read =
        [&](const std::filesystem::path& source, const SourceIdentity& seen, std::uint64_t size,
            const fat::SourceChunk& chunk) -> std::expected<void, std::string> {
        // An interrupt aborts the read with the signal's name as the error.
        if (InterruptSignal() != 0)
            return std::unexpected(std::string(::strsignal(InterruptSignal())));
        if (!ahead) start(source);
        auto pull = ahead.Pull(source, size, nullptr);
        // A source the seat does not give is read directly.
        if (!pull) return ReadSource(source, seen, size, chunk);
        return TakeAll(*pull, [&](const SourcePiece& piece) -> std::expected<void, std::string> {
            static constexpr std::uint8_t kZeros[4096] = {};
            // A zero run is sent in slices of the 4096-byte zero block: 10000 zeros go as 4096,
            // 4096 and 1808.
            for (std::uint64_t left = piece.zeros; left > 0;) {
                const std::size_t n = std::min<std::uint64_t>(left, sizeof kZeros);
                if (auto taken = chunk(std::span<const std::uint8_t>(kZeros, n)); !taken) {
                    return taken;
                }
                left -= n;
            }
            // A piece carries either zeros or bytes; once its zeros are sent, its bytes are not.
            return piece.zeros > 0 ? std::expected<void, std::string>{} : chunk(piece.bytes);
        });
    };
    // Progress is forwarded as bytes and files written; volume_changed is true even when the step
    // fails.
    return {.written = update_->WriteStep(
                target_->device(), index, part, read,
                [&](std::uint64_t bytes, std::uint64_t files) { progress.Advance(bytes, files); }),
            .volume_changed = true};
}

// The same message whatever stage the copy reached, naming only the target.
std::string ExistingVolume::State() const {
    return FormatText(Tr(texts::kStateIncomplete), {{"target", name_}});
}

}  // namespace brinlo::linux_port
