// Files the tool adds outside the steps' own folders, at exact paths: the
// UEFI half in /EFI/BOOT, and a menu module where the loader looks for it
// when that is a folder the tree does not have. They join the layout, so a
// fresh image holds them and the space counts them; the menu step writes
// them.
#pragma once

#include <vector>

#include "core/drive_layout.h"

namespace brinlo::linux_port {

// Puts `files` (folders and files, each folder before its contents) into
// `layout`: a file already there takes the new source and stays its step's
// to copy; anything else is appended, with any folder on the way. Returns
// what no step writes, in order: the folders made and the files in them.
std::vector<DriveEntry> PlaceFiles(DriveLayout& layout, const std::vector<DriveEntry>& files);

// `placed` as a layout, for the read-back.
DriveLayout PlacedLayout(const std::vector<DriveEntry>& placed);

}  // namespace brinlo::linux_port
