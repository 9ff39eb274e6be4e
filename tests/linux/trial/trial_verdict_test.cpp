// How the drive's own verdict turns the boots into --try's exit code and
// words: which firmwares the drive claims, and which outcomes count. A
// table of boots as FirmwareBoot values; no QEMU runs here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/translation.h"
#include "linux/linux_texts.h"
#include "linux/trial/drive_claims.h"
#include "linux/trial/trial_report.h"

namespace brinlo::linux_port {
namespace {

// One boot: how far it went, and what the drive claims of its firmware.
enum class Reached { kNothing, kMenu, kKernel };
// One row of the tables below; how far the boot went and what the drive claims vary independently,
// so any pairing can be built.
struct Boot {
    Firmware firmware;
    Reached reached;
    ClaimKind claim;
};

// Fills only what the verdict and report read: the menu counts as seen for kMenu and kKernel, the
// kernel as started only for kKernel, and every other boot, kNothing included, is a stop by reset
// after handover. So {kX64, kMenu, kClaimed} becomes menu seen, kStopped, kResetAfterHandover,
// kClaimed.
FirmwareBoot Made(const Boot& b) {
    FirmwareBoot boot;
    boot.firmware = b.firmware;
    boot.seen.menu_seen = b.reached != Reached::kNothing;
    boot.seen.stage =
        b.reached == Reached::kKernel ? BootStage::kKernelStarted : BootStage::kStopped;
    boot.seen.cause =
        b.reached == Reached::kKernel ? StopCause::kNone : StopCause::kResetAfterHandover;
    boot.claim.kind = b.claim;
    // The reason is set only for an unclaimed boot; ReportSaysWhatTheDriveClaims searches for this
    // very text.
    if (b.claim == ClaimKind::kNotClaimed) boot.claim.why = "no entry for it";
    return boot;
}

// A named row: the boots, the exit code TrialExitCode must give for them, and the text key whose
// translation TrialVerdict must print.
struct ExitCase {
    const char* name;
    std::vector<Boot> boots;
    int code;
    std::string_view verdict;
};

constexpr auto kBios = Firmware::kBios;
constexpr auto kX64 = Firmware::kUefi64;
constexpr auto kIa32 = Firmware::kUefi32;
constexpr auto kClaimed = ClaimKind::kClaimed;
constexpr auto kNot = ClaimKind::kNotClaimed;
constexpr auto kUnknown = ClaimKind::kUnknown;

// The rows show which boots count: an unclaimed one is ignored whatever it reached, and a kUnknown
// one counts as if claimed. Among counted boots, one with no menu gives kExitNoMenu even beside a
// started kernel, and one stuck at the menu gives kExitMenuOnly. All counted boots started gives
// 0: kTryVerdictAll when nothing was ignored, kTryVerdictAllClaimed when an ignored boot failed.
TEST(TrialVerdictTest, ExitCodeCountsTheFirmwaresTheDriveClaims) {
    const std::vector<ExitCase> cases = {
        {"all claimed, all started",
         {{kBios, Reached::kKernel, kClaimed}, {kX64, Reached::kKernel, kClaimed}},
         0,
         texts::kTryVerdictAll},
        // The sample drive: a 64-bit kernel, reset under 32-bit UEFI as foretold.
        {"unclaimed reset does not count",
         {{kBios, Reached::kKernel, kClaimed},
          {kX64, Reached::kKernel, kClaimed},
          {kIa32, Reached::kMenu, kNot}},
         0,
         texts::kTryVerdictAllClaimed},
        {"unclaimed without a menu does not count",
         {{kBios, Reached::kKernel, kClaimed}, {kX64, Reached::kNothing, kNot}},
         0,
         texts::kTryVerdictAllClaimed},
        {"claimed kernel that did not start",
         {{kBios, Reached::kKernel, kClaimed},
          {kX64, Reached::kMenu, kClaimed},
          {kIa32, Reached::kKernel, kNot}},
         kExitMenuOnly,
         texts::kTryVerdictMenu},
        {"claimed firmware without a menu",
         {{kBios, Reached::kNothing, kClaimed},
          {kX64, Reached::kKernel, kClaimed},
          {kIa32, Reached::kMenu, kNot}},
         kExitNoMenu,
         texts::kTryVerdictNone},
        // A drive whose verdict cannot be read: every firmware counts.
        {"unknown, all started",
         {{kBios, Reached::kKernel, kUnknown}, {kX64, Reached::kKernel, kUnknown}},
         0,
         texts::kTryVerdictAll},
        {"unknown, a reset counts",
         {{kBios, Reached::kKernel, kUnknown},
          {kX64, Reached::kKernel, kUnknown},
          {kIa32, Reached::kMenu, kUnknown}},
         kExitMenuOnly,
         texts::kTryVerdictMenu},
        {"unknown, no menu counts",
         {{kBios, Reached::kKernel, kUnknown}, {kX64, Reached::kNothing, kUnknown}},
         kExitNoMenu,
         texts::kTryVerdictNone},
    };
    // Each row's boots are built afresh through Made, and the row's name rides on each check so a
    // failure says which row broke.
    for (const ExitCase& c : cases) {
        std::vector<FirmwareBoot> boots;
        for (const Boot& b : c.boots) boots.push_back(Made(b));
        EXPECT_EQ(TrialExitCode(boots), c.code) << c.name;
        // TrialVerdict ends its text with a newline, so the expected translation gets one
        // appended.
        EXPECT_EQ(TrialVerdict(boots), std::string(Tr(c.verdict)) + "\n") << c.name;
    }
}

// The reason line appears only for a kNotClaimed boot, and the claimed-failed line only for a
// claimed boot that reached the menu without starting its kernel; a kUnknown boot at the menu gets
// neither.
TEST(TrialVerdictTest, ReportSaysWhatTheDriveClaims) {
    struct Case {
        Boot boot;
        bool not_claimed_line;
        bool fault_line;
    };
    const std::vector<Case> cases = {
        {{kIa32, Reached::kMenu, kNot}, true, false},
        {{kX64, Reached::kMenu, kClaimed}, false, true},
        {{kX64, Reached::kKernel, kClaimed}, false, false},
        {{kX64, Reached::kMenu, kUnknown}, false, false},
    };
    // Compared after Tr, since the report holds the translated text rather than the key.
    const std::string fault(Tr(texts::kTryClaimedFailed));
    for (const Case& c : cases) {
        const std::string report = BootReport(Made(c.boot));
        EXPECT_EQ(report.find("no entry for it") != std::string::npos, c.not_claimed_line)
            << report;
        EXPECT_EQ(report.find(fault) != std::string::npos, c.fault_line) << report;
    }
}

TEST(TrialVerdictTest, ClaimsFollowTheVerdictAndTheLoaders) {
    DriveClaims sample;
    sample.known = true;
    sample.loaders = {true, true, true};
    // The rows read these entries in the order BIOS, 64-bit UEFI, 32-bit UEFI: every loader
    // present, the 32-bit one not claimed.
    sample.claimed = {true, true, false};
    sample.entry.drive_path = "/isolinux/memtest";
    sample.entry.runs = EntryRuns::kLinux;
    DriveClaims no_efi = sample;
    // x64 has neither loader nor claim here, yet its row expects kClaimed rather than kNotClaimed.
    no_efi.loaders = {true, false, false};
    no_efi.claimed = {true, false, false};
    DriveClaims nothing_starts = sample;
    // Nothing claimed, with a refusal reason: the rows expect kUnknown, not kNotClaimed, for a
    // firmware whose loader is present.
    nothing_starts.claimed = {};
    nothing_starts.refused = "the kernel is missing";
    DriveClaims unknown;
    // known is left at its default, unlike sample's true; with why_unknown set, x64 comes out
    // kUnknown though its loader is present.
    unknown.why_unknown = "no /syslinux.cfg";
    unknown.loaders = {true, true, false};
    struct Case {
        const char* name;
        const DriveClaims* claims;
        Firmware firmware;
        ClaimKind kind;
    };
    const std::vector<Case> cases = {
        {"sample bios", &sample, kBios, kClaimed},
        {"sample x64", &sample, kX64, kClaimed},
        {"sample ia32: the kernel is 64-bit only", &sample, kIa32, kNot},
        // No loader is no claim to judge: the boot still counts.
        {"no-efi x64", &no_efi, kX64, kClaimed},
        {"nothing starts: every boot counts", &nothing_starts, kIa32, kUnknown},
        {"unknown drive", &unknown, kX64, kUnknown},
    };
    for (const Case& c : cases) {
        const FirmwareClaim claim = ClaimFor(*c.claims, c.firmware);
        EXPECT_EQ(claim.kind, c.kind) << c.name;
        // The reason is filled exactly for kNotClaimed, and then names the entry's drive path,
        // here /isolinux/memtest.
        EXPECT_EQ(claim.why.empty(), c.kind != kNot) << c.name;
        if (c.kind == kNot) {
            EXPECT_NE(claim.why.find("/isolinux/memtest"), std::string::npos) << c.name;
        }
    }
}

}  // namespace
}  // namespace brinlo::linux_port
