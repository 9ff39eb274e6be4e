// The boot watch on recorded serial lines (real boots of the sample drive
// under each firmware) and on short texts of the loaders' errors, and the
// monitor's register and screen texts read as the watch needs them. No
// QEMU runs here.
#include "linux/trial/screen_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "linux/trial/machine_state.h"

namespace brinlo::linux_port {
namespace {

// The log is read as raw bytes, so the escape codes and "\r" in the recording reach the watch
// unchanged.
std::string Recorded(const std::string& name) {
    std::ifstream in(std::string(BRINLO_SOURCE_DIR) + "/tests/linux/trial/logs/" + name,
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Case {
    std::string name;
    std::string serial;
    // When true, the end of the serial text stands for QEMU having exited.
    bool machine_ends;  // QEMU ended at the end of the text
    BootStage stage;
    StopCause cause;
    std::string title;  // of the menu, when one shows
    std::string words;  // in the kernel's words or in the error line
    // The screen stood still after the line with this text (a recorded
    // pause), and whether the menu is then taken as drawn in graphics.
    std::string silent_after = {};
    bool graphics = false;
};

// Fed in small pieces as QEMU writes them; Enter goes in once the menu shows.
ScreenWatch Watch(const Case& c) {
    ScreenWatch watch;
    // 61-byte pieces cut lines and escape codes at varied places, so the watch must join text
    // across feeds.
    constexpr std::size_t kPiece = 61;
    // silent_at is the offset just past the line end that follows silent_after. For "A\r\nB",
    // silent_after "A" finds '\n' at 2, so silent_at is 3.
    const std::size_t silent_at = c.silent_after.empty()
                                      ? std::string::npos
                                      : c.serial.find('\n', c.serial.find(c.silent_after)) + 1;
    for (std::size_t at = 0; at < c.serial.size();) {
        // A piece is cut short before silent_at, so that some piece ends exactly there and the
        // equality check below fires.
        const std::size_t piece = at < silent_at ? std::min(kPiece, silent_at - at) : kPiece;
        watch.FeedSerial(std::string_view(c.serial).substr(at, piece));
        at += piece;
        if (at == silent_at) watch.ScreenSilent();
        // Enter is reported after each piece for as long as the stage is the menu.
        if (watch.stage() == BootStage::kMenu) watch.EnterSent();
    }
    if (c.machine_ends) watch.MachineEnded();
    // TimedOut always comes last, so a run that reached neither the kernel nor a stop ends with
    // the time-out cause.
    watch.TimedOut();
    return watch;
}

TEST(ScreenWatchTest, FollowsRecordedBootsAndLoaderErrors) {
    const Case cases[] = {
        {"BIOS, memtest86+ speaks", Recorded("bios-memtest.log"), false, BootStage::kKernelStarted,
         StopCause::kNone, "Sample Title", "Memtest86+"},
        {"64-bit UEFI, cursor codes between letters", Recorded("uefi-x64-memtest.log"), false,
         BootStage::kKernelStarted, StopCause::kNone, "Sample Title", "Memtest86+"},
        {"32-bit UEFI, a 64-bit kernel resets the machine", Recorded("uefi-ia32-reset.log"), true,
         BootStage::kStopped, StopCause::kResetAfterHandover, "Sample Title", ""},
        {"missing kernel",
         "\r\nSYSLINUX 6.04\r\nCould not find kernel image: /isolinux/vmlinuz\r\nboot: ", false,
         BootStage::kStopped, StopCause::kError, "", "Could not find kernel image"},
        {"missing menu module", "\r\nSYSLINUX 6.04\r\nFailed to load COM32 file menu.c32\r\nboot: ",
         false, BootStage::kStopped, StopCause::kError, "", "menu.c32"},
        {"a prompt and no menu", "\r\nSYSLINUX 6.04 EDD\r\nboot: ", false, BootStage::kStopped,
         StopCause::kError, "", "boot:"},
        {"no labels", "\r\nInitial menu has no LABEL entries!\r\nboot: ", false,
         BootStage::kStopped, StopCause::kError, "", "no LABEL entries"},
        {"OVMF finds no loader",
         "BdsDxe: No bootable option or device was found.\r\nBdsDxe: Press any key\r\n", false,
         BootStage::kStopped, StopCause::kError, "", "No bootable option"},
        {"OVMF finds no loader on the stick",
         "BdsDxe: failed to load Boot0001 \"UEFI QEMU DVD-ROM QM00003 \" from "
         "PciRoot(0x0)/Pci(0x1,0x1)/Ata(Secondary,Master,0x0): Not Found\r\n"
         "BdsDxe: failed to load Boot0002 \"UEFI QEMU QEMU USB HARDDRIVE 1-0000:00:04.0-1\" from "
         "PciRoot(0x0)/Pci(0x4,0x0)/USB(0x0,0x0): Not Found\r\n",
         false, BootStage::kStopped, StopCause::kError, "", "USB HARDDRIVE"},
        {"OVMF exception", "!!!! X64 Exception Type - 0D(#GP - General Protection)\r\n", false,
         BootStage::kStopped, StopCause::kError, "", "#GP"},
        {"64-bit UEFI, vesamenu.c32 draws the menu in graphics", Recorded("uefi-x64-vesamenu.log"),
         false, BootStage::kKernelStarted, StopCause::kNone, "", "Memtest86+",
         "BdsDxe: starting Boot", true},
        {"OVMF still before the loader starts",
         "BdsDxe: loading Boot0002 \"UEFI QEMU QEMU USB HARDDRIVE 1-0000:00:04.0-1\"\r\n", false,
         BootStage::kStopped, StopCause::kTimeOut, "", "", "BdsDxe: loading", false},
        {"silence", "", false, BootStage::kStopped, StopCause::kTimeOut, "", ""},
        {"QEMU ends before the menu", "\r\nSeaBIOS", true, BootStage::kStopped,
         StopCause::kMachineEnded, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenWatch watch = Watch(c);
        EXPECT_EQ(watch.stage(), c.stage);
        EXPECT_EQ(watch.cause(), c.cause);
        EXPECT_EQ(watch.seen().menu_in_graphics, c.graphics);
        // The menu counts as seen when a title is expected or when it was taken as drawn in
        // graphics.
        EXPECT_EQ(watch.menu_seen(), !c.title.empty() || c.graphics);
        if (!c.title.empty()) {
            EXPECT_EQ(watch.menu().title, c.title);
            EXPECT_EQ(watch.menu().entries,
                      (std::vector<std::string>{"Install Brinlo server",
                                                "Boot from the first hard disk"}));
        }
        // The expected words are looked for in the kernel's words once the kernel started,
        // otherwise in the error line; an empty expectation is found in any text.
        const std::string& words =
            c.stage == BootStage::kKernelStarted ? watch.kernel_words() : watch.error_line();
        EXPECT_NE(words.find(c.words), std::string::npos) << words;
    }
}

TEST(ScreenWatchTest, TheKernelIsSeenThroughTheProcessorAfterEnter) {
    // Cases three and four differ only in CR0, so that value alone decides between them.
    const struct {
        std::string registers;
        bool kernel;
    } cases[] = {
        {"RIP=ffffffff81000000 RFL=00000046\nCR0=80050033 CR2=0\nEFER=0000000000000d01\n", true},
        {"RIP=00000000001015f0 RFL=00000083\nCR0=80000011\nEFER=0000000000000500\n", false},
        {"EIP=c1000000 EFL=00000046\nCR0=80050033\nEFER=0000000000000000\n", true},
        {"EIP=c1000000 EFL=00000046\nCR0=00000011\nEFER=0000000000000000\n", false},
        {"EIP=0009f000 EFL=00000046\nCR0=80000011\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registers);
        const auto cpu = ParseRegisters(c.registers);
        ASSERT_TRUE(cpu);
        EXPECT_EQ(RunsLinuxKernel(*cpu), c.kernel);
        ScreenWatch watch;
        const std::string recorded = Recorded("bios-memtest.log");
        // The log up to "Press [Tab]" brings the watch to the menu stage.
        watch.FeedSerial(recorded.substr(0, recorded.find("Press [Tab]")));
        ASSERT_EQ(watch.stage(), BootStage::kMenu);
        watch.SeeRegisters(*cpu);
        // Registers seen before Enter is sent never move the stage on, even when they show a
        // kernel.
        EXPECT_EQ(watch.stage(), BootStage::kMenu) << "not before Enter";
        watch.EnterSent();
        watch.SeeRegisters(*cpu);
        EXPECT_EQ(watch.stage() == BootStage::kKernelStarted, c.kernel);
        EXPECT_EQ(watch.kernel_seen_by_registers(), c.kernel);
    }
    // Text without registers gives an empty result.
    EXPECT_FALSE(ParseRegisters("no registers here"));
}

// Enter goes once the menu shows, and again only while nothing says the
// loader took it: a keystroke that comes late lands in the kernel or the
// installer. Each case starts at a menu drawn in graphics (the loader's
// banner, then silence), the drive read 4096 bytes, and Enter sent.
TEST(ScreenWatchTest, EnterGoesAgainOnlyWhileNothingSaysTheLastWasTaken) {
    const struct {
        const char* name;
        // It runs after the first Enter, with the drive's read count at 4096.
        std::function<void(ScreenWatch&)> since;  // what happens after the first Enter
        bool again;
    } cases[] = {
        {"nothing changed", [](ScreenWatch&) {}, true},
        {"the same count read again", [](ScreenWatch& w) { w.SeeDriveReads(4096); }, true},
        {"the loader reads the kernel", [](ScreenWatch& w) { w.SeeDriveReads(1 << 20); }, false},
        {"the serial line speaks", [](ScreenWatch& w) { w.FeedSerial("Loading /vmlinuz"); }, false},
        {"the text screen changes", [](ScreenWatch& w) { w.SeeScreen({"Loading /vmlinuz"}); },
         false},
        {"the kernel runs",
         [](ScreenWatch& w) {
             w.SeeRegisters(*ParseRegisters("RIP=ffffffff81000000\nCR0=80050033\nEFER=d01\n"));
         },
         false},
        {"a second Enter and nothing changed",
         [](ScreenWatch& w) {
             // This ASSERT returns only from the lambda; a failure is still recorded for the case.
             ASSERT_TRUE(w.EnterWanted());
             w.EnterSent();
         },
         true},
        {"the second Enter taken",
         [](ScreenWatch& w) {
             w.EnterSent();
             w.SeeDriveReads(8192);
         },
         false},
        {"three Enters in all",
         [](ScreenWatch& w) {
             // With this Enter and the next, three Enters have gone in all; no more is wanted,
             // even though nothing changed.
             w.EnterSent();
             w.EnterSent();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenWatch watch;
        // The loader's banner alone is not a menu; the silence that follows makes the watch take
        // the menu as drawn in graphics.
        watch.FeedSerial("\r\nSYSLINUX 6.04 EFI Copyright (C) 1994-2015 H. Peter Anvin et al\r\n");
        EXPECT_FALSE(watch.EnterWanted()) << "no menu yet";
        watch.ScreenSilent();
        ASSERT_EQ(watch.stage(), BootStage::kMenu);
        // The read count at the first Enter is the baseline: the same count again means the Enter
        // was not yet taken, and a higher one means the loader took it.
        watch.SeeDriveReads(4096);
        EXPECT_TRUE(watch.EnterWanted()) << "the first";
        watch.EnterSent();
        c.since(watch);
        EXPECT_EQ(watch.EnterWanted(), c.again);
    }
    // Where the drive's reads cannot be told, no Enter goes on a guess.
    ScreenWatch unknown;
    const std::string recorded = Recorded("bios-memtest.log");
    unknown.FeedSerial(recorded.substr(0, recorded.find("Press [Tab]")));
    ASSERT_EQ(unknown.stage(), BootStage::kMenu);
    EXPECT_TRUE(unknown.EnterWanted());
    unknown.EnterSent();
    // No read count was ever given, so the watch cannot tell whether the first Enter was taken,
    // and wants no second one.
    EXPECT_FALSE(unknown.EnterWanted());
}

TEST(ScreenWatchTest, ReadsTheDriveCountFromTheMonitor) {
    const std::string stats =
        "stick: rd_bytes=1536000 wr_bytes=0 rd_operations=3000 wr_operations=0\r\n"
        "ide1-cd0: rd_bytes=7 wr_bytes=0 rd_operations=1 wr_operations=0\r\n";
    // The rd_bytes value is taken from the line of the named drive only.
    EXPECT_EQ(ParseDriveReads(stats, "stick"), 1536000U);
    EXPECT_EQ(ParseDriveReads(stats, "ide1-cd0"), 7U);
    // A drive not listed and empty text both give no value.
    EXPECT_FALSE(ParseDriveReads(stats, "floppy0"));
    EXPECT_FALSE(ParseDriveReads("", "stick"));
}

TEST(ScreenWatchTest, ReadsTheVgaTextScreenWhereTheSerialLineIsSilent) {
    // "xp" answers eight cells a line; a frame, a title and two entries.
    auto cells = [](std::string_view text, unsigned attribute) {
        std::string out;
        for (const char c : text) {
            char cell[8];
            // Each cell is " 0x" plus the attribute and the character in two hex digits each: 'S'
            // with attribute 7 gives " 0x0753", 7 characters plus the terminator, so 8 bytes are
            // enough.
            std::snprintf(cell, sizeof cell, " 0x%02x%02x", attribute,
                          static_cast<unsigned char>(c));
            out += cell;
        }
        return out;
    };
    auto row = [&](std::string_view text) {
        std::string padded(text);
        // Rows are padded to the screen's 80 columns.
        padded.resize(80, ' ');
        return cells(padded, 7);
    };
    const std::string frame(40, '\xc4');
    const std::string xp = "00000000000b8000:" + row("SeaBIOS") + row(" \xda" + frame + "\xbf") +
                           row(" \xb3 Title here \xb3") + row(" \xc3" + frame + "\xb4") +
                           row(" \xb3 First \xb3") + row(" \xb3 Second \xb3") +
                           row(" \xc0" + frame + "\xd9") + row("No bootable device.");
    const std::vector<std::string> rows = VgaRows(xp);
    // Each 80 cells become one row, with the trailing spaces dropped, as rows[0] being "SeaBIOS"
    // shows.
    ASSERT_EQ(rows.size(), 8U);
    EXPECT_EQ(rows[0], "SeaBIOS");
    ScreenWatch watch;
    // The last row is left out, so the boxed menu is read with no error line after it: the frame
    // and padding are removed from the title and entries.
    watch.SeeScreen(std::vector<std::string>(rows.begin(), rows.end() - 1));
    EXPECT_EQ(watch.stage(), BootStage::kMenu);
    EXPECT_EQ(watch.menu().title, "Title here");
    EXPECT_EQ(watch.menu().entries, (std::vector<std::string>{"First", "Second"}));
    ScreenWatch failing;
    // A screen that ends on a failure line stops the watch with an error, and LastRows keeps that
    // line as its last.
    failing.SeeScreen({"SeaBIOS", "Boot failed: not a bootable disk", "", "No bootable device."});
    EXPECT_EQ(failing.cause(), StopCause::kError);
    EXPECT_EQ(failing.LastRows().back(), "No bootable device.");
}

}  // namespace
}  // namespace brinlo::linux_port
