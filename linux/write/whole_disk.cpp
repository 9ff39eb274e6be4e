/*
 * Opens a whole disk for formatting and reports on it in translated text. Open fills target_, and
 * Describe and DiskBytes then read the disk's details from it, so both need a successful Open
 * first.
 */
#include "linux/write/whole_disk.h"

#include "core/byte_units.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {

// On failure the error from OpenDiskToFormat is passed on unchanged and target_ stays empty.
std::expected<void, std::string> WholeDisk::Open() {
    auto target = Target::OpenDiskToFormat(name_, system_, force_);
    if (!target) return std::unexpected(std::move(target.error()));
    target_.emplace(std::move(*target));
    return {};
}

// An empty model falls back to the unknown-model text, and the removable flag picks one of two
// texts.
std::string WholeDisk::Describe() const {
    const DiskInfo& disk = target_->disk_info();
    return FormatText(Tr(texts::kSummaryFormat),
                      {{"target", name_},
                       {"model", disk.model.empty() ? Tr(texts::kUnknownModel) : disk.model},
                       {"size", FormatBytes(disk.bytes)},
                       {"removable", disk.removable ? Tr(texts::kRemovable) : Tr(texts::kNotRemovable)}});
}

std::string WholeDisk::State() const {
    // Its old volume is gone: only a new layout makes it a boot drive.
    return FormatText(Tr(texts::kStateFormatIncomplete), {{"target", name_}});
}

}  // namespace brinlo::linux_port
