/*
 * Defines the fixed, ordered list of steps that builds the drive from the source, and derives from
 * it the source parts that must exist and a sentence describing each step. BuildSteps numbers the
 * list once, counting up from kFirstListedStep, and caches it; StepFor and RequiredSourceParts
 * both walk that cached list.
 */
#include "core/build_plan.h"

#include <algorithm>
#include <stdexcept>

#include "core/text_format.h"
#include "core/texts.h"
#include "core/translation.h"

namespace brinlo {
namespace {

std::vector<Step> NumberedSteps() {
    std::vector<Step> steps{
        {0, StepKind::kCopyFile, StepRole::kConfiguration, "isolinux/isolinux.cfg",
         "/syslinux.cfg"},
        {0, StepKind::kCopyFile, StepRole::kRamDisk, "isolinux/initrd.gz", "/initrd.gz"},
        {0, StepKind::kCopyFile, StepRole::kMenuModule, "isolinux/menu.c32", "/"},
        {0, StepKind::kCopyFolder, StepRole::kBootFolder, "isolinux", "/isolinux/"},
        {0, StepKind::kCopyFolder, StepRole::kServerFolder, "server", "/els/server/"},
        {0, StepKind::kCopyFolder, StepRole::kLinuxFolder, "linux", "/els/linux/"},
        {0, StepKind::kInstallLoader, StepRole::kLoader, "", "/"},
    };
    // Numbers are assigned in list order after the list is built, so the order of the literal list
    // is the order in which steps are shown.
    int number = kFirstListedStep;
    for (Step& step : steps) step.number = number++;
    return steps;
}

}  // namespace

const std::vector<Step>& BuildSteps() {
    // A function-local static built on first call and shared by every later caller, so the
    // references handed out stay valid for the life of the program.
    static const std::vector<Step> steps = NumberedSteps();
    return steps;
}

const Step& StepFor(StepRole role) {
    for (const Step& step : BuildSteps()) {
        if (step.role == role) return step;
    }
    // Each role appears once in the list, so the first match is the only one. A role with no step
    // throws logic_error.
    throw std::logic_error("no step plays this role");
}

std::vector<SourcePart> RequiredSourceParts() {
    std::vector<SourcePart> parts;
    for (const Step& step : BuildSteps()) {
        // Single files are listed first, each with false. Folders are added with true unless a
        // listed file already lies inside them. Example: isolinux/menu.c32 starts with
        // "isolinux/", so the isolinux folder is left out, while server and linux are added.
        if (step.kind == StepKind::kCopyFile) parts.push_back({step.source, false});
    }
    for (const Step& step : BuildSteps()) {
        if (step.kind != StepKind::kCopyFolder) continue;
        const std::string inside = step.source + "/";
        const bool implied = std::any_of(parts.begin(), parts.end(), [&](const SourcePart& part) {
            return part.path.starts_with(inside);
        });
        if (!implied) parts.push_back({step.source, true});
    }
    return parts;
}

std::string DescribeStep(const Step& step, const std::string& source_name,
                         const std::string& target_name) {
    switch (step.kind) {
        case StepKind::kCopyFile:
            return FormatText(Tr(texts::kCopyFileWhat),
                              {{"source", source_name}, {"target", target_name}});
        case StepKind::kCopyFolder:
            return FormatText(Tr(texts::kCopyFolderWhat),
                              {{"source", source_name}, {"target", target_name}});
        case StepKind::kInstallLoader:
            return FormatText(Tr(texts::kInstallWhat), {{"drive", target_name}});
    }
    return {};
}

}  // namespace brinlo
