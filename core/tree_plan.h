// The source tree planned once for both platforms: walked as FAT will hold
// it, refused with every fault named, and its boot chain read from the
// drive-to-be.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/boot_chain.h"
#include "core/drive_layout.h"
#include "core/layout_views.h"

namespace brinlo {

struct TreePlan {
    DriveLayout layout;
    BootChainReport boot;
};

// The refusal names the faults; when a part is missing, `source_hint`
// follows, as it tells where the tool looked and how to point it elsewhere.
// `walk` is the platform's, and so is `read`, which reads the boot chain's
// files as the copy will open them (when given).
std::expected<TreePlan, std::string> PlanTree(const std::filesystem::path& source, SourceWalk& walk,
                                              const LayoutRules& rules,
                                              std::string_view source_hint,
                                              const SourceFileRead& read = {});

// What the boot chain lacks that does not stop the run: the menu and its
// libraries (unless the platform supplies them) and the files menu
// entries boot. Each entry one message.
std::vector<std::string> BootChainWarnings(const BootChainReport& boot, bool menu_supplied);

}  // namespace brinlo
