// The source tree walked on Windows: the listing tells folders from files;
// Windows tells no owner or mode, so every file is opened once to be sure
// it can be read, and its size asked for.
#pragma once

#include <filesystem>
#include <optional>

#include "core/source_walk.h"

namespace brinlo::win32 {

class DiskWalk final : public SourceWalk {
public:
    SourceInfo Look(const std::filesystem::path& path) override;
    bool List(const std::filesystem::path& folder, const Visit& visit) override;
    std::optional<std::filesystem::path> Resolve(const std::filesystem::path& path) override;
};

}  // namespace brinlo::win32
