// Views of a planned layout that both platforms read: the one key under
// which FAT takes two drive paths as the same, the drive-to-be as the
// loader will read it, and each step's share.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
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

// How the user names the file the layout copies to `drive_path`: its path
// in the source tree, `separator` between the names; the drive path itself
// where the layout copies no source there.
std::string SourceShown(const DriveLayout& layout, std::string_view drive_path, char separator);

// A source file read whole as the platform opens it for the copy: the one
// the walk saw (`seen`, at `size` bytes), or the reason, naming it.
using SourceFileRead = std::function<std::expected<std::string, std::string>(
    const std::filesystem::path& source, const SourceIdentity& seen, std::uint64_t size)>;

// The same through `read`, so that what the plan reads is what the copy
// will write; the first reason `read` gave is kept in `*failure`, and the
// file reads as missing.
DriveReader LayoutReader(const DriveLayout& layout, SourceFileRead read,
                         std::shared_ptr<std::string> failure);

// The part of `layout` that `step` writes: the file a file step copies, or
// the folder a folder step fills with everything below it and the folders
// made on the way to it.
DriveLayout StepLayout(const DriveLayout& layout, const Step& step);

}  // namespace brinlo
