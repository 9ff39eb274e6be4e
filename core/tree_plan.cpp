/*
 * Plans the drive layout from the platform's source walk and checks its boot chain, then turns a
 * boot-chain report into warnings. PlanTree refuses with one text naming every layout fault before
 * any file is read, so the boot chain is read only from a layout without faults. BootChainWarnings
 * gathers the non-empty descriptions from the report PlanTree produced.
 */
#include "core/tree_plan.h"

#include <algorithm>

#include "core/build_plan.h"
#include "core/fault_messages.h"
#include "core/layout_views.h"

namespace brinlo {

std::expected<TreePlan, std::string> PlanTree(const std::filesystem::path& source, SourceWalk& walk,
                                              const LayoutRules& rules,
                                              std::string_view source_hint,
                                              const SourceFileRead& read) {
    TreePlan plan;
    plan.layout = PlanDriveLayout(source, walk, BuildSteps(), rules);
    const std::vector<TreeFault>& faults = plan.layout.faults;
    if (!faults.empty()) {
        std::string refusal = DescribeFaults(faults, rules.shown_paths);
        const bool part_missing = std::any_of(faults.begin(), faults.end(), [](const auto& fault) {
            return fault.kind == TreeFaultKind::kMissingPart;
        });
        // The hint goes on its own line, and only for missing parts, the one fault it helps with.
        if (part_missing) {
            refusal.push_back('\n');
            refusal.append(source_hint);
        }
        return std::unexpected(std::move(refusal));
    }
    if (!read) {
        // Without a reader, the boot chain's files are read through the layout alone.
        plan.boot = CheckBootChain(LayoutReader(plan.layout));
        return plan;
    }
    // A shared slot where the reader records a read failure; any text left there turns the plan
    // into a refusal, even though CheckBootChain returned.
    const auto failure = std::make_shared<std::string>();
    plan.boot = CheckBootChain(LayoutReader(plan.layout, read, failure));
    if (!failure->empty()) return std::unexpected(*failure);
    return plan;
}

std::vector<std::string> BootChainWarnings(const BootChainReport& boot, bool menu_supplied) {
    std::vector<std::string> warnings;
    if (!menu_supplied) {
        // The menu and its libraries are skipped when the platform supplies them.
        for (std::string warning : {DescribeMissingMenu(boot), DescribeMissingLibraries(boot)}) {
            if (!warning.empty()) warnings.push_back(std::move(warning));
        }
    }
    // Each description is empty when there is nothing to report, and the warnings keep the order
    // of this list.
    for (std::string warning : {DescribeMissingIncludes(boot), DescribeMissingBootFiles(boot),
                                DescribeKernelsRunOtherwise(boot)}) {
        if (!warning.empty()) warnings.push_back(std::move(warning));
    }
    return warnings;
}

}  // namespace brinlo
