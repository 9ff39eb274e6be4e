// The plan's output for a step: each entry's decisions made against the
// volume as the run leaves it (short names, times, files that need no
// write), and each batch settled in memory, nothing written.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fat/source_reader.h"
#include "fat/update/update_step.h"
#include "fat/update/update_step_output.h"

namespace brinlo::fat {

class StepPlan final : public StepOutput {
public:
    // The share's decisions go to the end of `share.planned`. A file's
    // time the walk did not give is asked of `inspect`; a file the volume
    // holds at the same size and time is compared through `share.read`.
    StepPlan(StepVolume volume, StepShare share, const SourceInspector& inspect);

    std::expected<void, std::string> Next() override {
        share_.planned.emplace_back();
        return {};
    }
    std::expected<void, std::string> End() override { return {}; }
    std::expected<FileDecision, std::string> DecideFile(
        const DriveEntry& file, const std::optional<FolderEntry>& there) override;
    std::expected<ShortNameChoice, std::string> ShortNameFor(const OpenFolder& folder,
                                                             std::string_view name) override;
    void Kept(std::uint64_t /*bytes*/) override {}
    std::expected<void, std::string> Finish(const StepBatch& batch) override;

private:
    // The entry decided about now.
    PlannedEntry& decided() { return share_.planned.back(); }
    std::expected<bool, std::string> SameContents(const FolderEntry& there, const DriveEntry& file);

    StepVolume volume_;
    StepShare share_;
    const SourceInspector& inspect_;
    // Names are views of the share's text, which outlives the step.
    std::unordered_map<std::string, std::unordered_map<std::string_view, ShortNameChoice>> choices_;
    // The share's names by the key of their folder.
    std::unordered_map<std::string, std::vector<std::string_view>> children_;
};

}  // namespace brinlo::fat
