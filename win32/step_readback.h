// Reads a step's share back from the drive through its file system after
// the step's command ended, whatever it returned.
#pragma once

#include <string>
#include <vector>

#include "core/drive_layout.h"
#include "win32/drive_designation.h"

namespace brinlo::win32 {

struct ReadBackFindings {
    // Drive paths the drive lacks, holds as the other kind or at another size.
    std::vector<std::string> missing;
    // Drive paths of files at the right size whose last-write time is not
    // the source's: copy and xcopy keep the source's time, so such a file
    // is one the step did not replace (an earlier run's).
    std::vector<std::string> stale;
    bool clean() const { return missing.empty() && stale.empty(); }
};

ReadBackFindings ReadBackStep(const DriveDesignation& drive, const DriveLayout& share);

// The user's words for the findings, empty when clean; paths as Windows
// spells them on `drive` ("F:\els\linux\a.img").
std::string DescribeFindings(const DriveDesignation& drive, const ReadBackFindings& findings);

}  // namespace brinlo::win32
