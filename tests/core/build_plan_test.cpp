/*
 * Pins down the fixed build plan. Step numbers run on from the installer write, each role maps to
 * one step, and the source tree's required parts are three files and two folders.
 */
#include "core/build_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brinlo {
namespace {

// Numbers rise by one from kWriteInstallerStep + 1 with no gap, and the loader install comes last.
TEST(BuildStepsTest, NumbersFollowTheInstallerWrite) {
    int expected = kWriteInstallerStep + 1;
    for (const Step& step : BuildSteps()) EXPECT_EQ(step.number, expected++);
    EXPECT_EQ(BuildSteps().back().kind, StepKind::kInstallLoader);
}

// Comparing addresses checks that StepFor returns the very step held by BuildSteps, not a copy.
TEST(BuildStepsTest, EveryRoleHasItsOneStep) {
    for (const Step& step : BuildSteps()) EXPECT_EQ(&StepFor(step.role), &step);
    EXPECT_EQ(StepFor(StepRole::kMenuModule).source, "isolinux/menu.c32");
    EXPECT_EQ(StepFor(StepRole::kConfiguration).target, "/syslinux.cfg");
}

TEST(BuildStepsTest, TheTreeMustHoldTheFilesAndTheFoldersNotImpliedByThem) {
    std::vector<std::string> parts;
    for (const SourcePart& part : RequiredSourceParts()) {
        parts.push_back(part.path + (part.folder ? "/" : ""));
    }
    EXPECT_EQ(parts, (std::vector<std::string>{"isolinux/isolinux.cfg", "isolinux/initrd.gz",
                                               "isolinux/menu.c32", "server/", "linux/"}));
}

}  // namespace
}  // namespace brinlo
