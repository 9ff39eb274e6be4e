// How a run treats its target. An existing volume is added to; a new image
// and a whole disk are laid out anew, written whole before the steps,
// which then only check their share. Each strategy owns what differs: the
// programs it needs, the target's checks, the space, the summary and the
// writing; the executor runs one and tests no mode.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/build_plan.h"
#include "core/drive_layout.h"
#include "fat/read/fat_reader.h"
#include "linux/device/target.h"
#include "linux/progress_report.h"
#include "linux/write/source_feed.h"

namespace brinlo::linux_port {

class FreshPlans;

// What a copy step did to the volume.
struct CopyResult {
    // The share written, or the reason it is not.
    std::expected<void, std::string> written;
    // The volume changed, also part way before a failure: what was read of
    // it before is stale.
    bool volume_changed = false;
};

class TargetStrategy {
public:
    virtual ~TargetStrategy() = default;

    // Programs this strategy runs itself, beside the loader's installer.
    virtual std::vector<std::string> Tools() const = 0;
    // Opens and checks the target; writes nothing.
    virtual std::expected<void, std::string> Open() = 0;
    // Whether the layout fits the target as it is, or as it will be;
    // `parts` gives the copy steps' shares of it, in step order, for a
    // strategy that plans step by step (made only when asked: they copy
    // every entry once more). `look` is shown the volume as it stands,
    // where its contents are kept, while the strategy has it open.
    using StepParts = std::function<std::vector<DriveLayout>()>;
    using VolumeLook = std::function<void(const fat::FatVolume&)>;
    virtual std::expected<void, std::string> CheckFits(const DriveLayout& layout,
                                                       const StepParts& parts,
                                                       const VolumeLook& look) = 0;
    // What will be written to, for the confirmation.
    virtual std::string Describe() const = 0;
    // Before the first step: a new volume is written here, whole.
    virtual std::expected<void, std::string> Prepare(const DriveLayout& layout,
                                                     ProgressReport& progress) = 0;
    // Writes the share of the `index`th copy step, `part`.
    virtual CopyResult Copy(std::size_t index, const DriveLayout& part,
                            ProgressReport& progress) = 0;
    // Every step passed: what the run made becomes the user's.
    virtual std::expected<void, std::string> Complete() = 0;
    // What the target holds when the run stops early.
    virtual std::string State() const = 0;
    // The run ends, also after a failure or a stop.
    virtual void Finish() = 0;

    // The storage, once it is open; null before.
    virtual Target* target() = 0;

    // The seat this target's writer takes at reads shared with other
    // targets; a strategy that reads otherwise gives it up at once, so
    // that the others do not wait for it.
    virtual void ShareReads(FeedSeat seat) {
        if (seat.feed) seat.feed->Leave(seat.seat);
    }
    // The new volumes' plans of a run with several targets, before the
    // checks; a strategy that makes no new volume has no use for them.
    virtual void SharePlans(std::shared_ptr<FreshPlans>) {}
};

}  // namespace brinlo::linux_port
