// What both platforms check before writing and read back after, on top of
// the planned layout: the drive-to-be as the loader will read it, each
// step's share of the layout, and the space the whole needs.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/build_plan.h"
#include "core/drive_layout.h"
#include "core/syslinux_config.h"

namespace brinlo {

// The one spelling of a drive path for every spelling FAT takes as the same
// ("/ISOLINUX/Menu.C32" and "/isolinux/menu.c32").
std::string DrivePathKey(std::string_view drive_path);

// Reads a file of the drive-to-be from the source file the layout copies
// there; names match as FAT matches them, whatever their case.
DriveReader LayoutReader(const DriveLayout& layout);

// The part of `layout` that `step` writes: the file a file step copies, or
// the folder a folder step fills with everything below it and the folders
// made on the way to it.
DriveLayout StepLayout(const DriveLayout& layout, const Step& step);

// Refuses when the layout needs more clusters than the target has free,
// naming both figures.
std::expected<void, std::string> CheckSpace(const DriveLayout& layout, std::uint32_t cluster_bytes,
                                            std::uint64_t free_bytes, std::string_view target);

}  // namespace brinlo
