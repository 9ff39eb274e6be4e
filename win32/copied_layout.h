// What the seven commands make of a planned layout. xcopy /s copies files
// and the folders on their way, so a folder with no file anywhere below it
// never reaches the drive; the read-back and the space count expect only
// what the commands make. Pure text work, so it is tested on any host.
#pragma once

#include <string>
#include <vector>

#include "core/drive_layout.h"

namespace brinlo::win32 {

// Drive paths of the copied folders with no file anywhere below them,
// outermost only ("/els/linux" and not also "/els/linux/empty"), in
// layout order.
std::vector<std::string> FoldersLeftOut(const DriveLayout& layout);

// `layout` without every folder that has no file below it.
DriveLayout AsCopied(const DriveLayout& layout);

}  // namespace brinlo::win32
