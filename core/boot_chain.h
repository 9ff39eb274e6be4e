// The check both platforms run before writing the drive: will the loader
// find the menu module the config starts, can it run it, and are the
// files the menu entries boot all there.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/kernel_header.h"
#include "core/syslinux_config.h"
#include "core/syslinux_module.h"

namespace brinlo {

// How the loader runs an entry's file, by its kind or, for KERNEL and a
// label alone, by the file's extension: as a module searched along PATH,
// as a Linux kernel that gets its initrds, or as some other image (a boot
// sector for .bs/.bss/.bin, a PXE image for .0, a disk image, COMBOOT).
enum class EntryRuns { kNothing, kModule, kLinux, kImage };
EntryRuns HowEntryRuns(const BootEntry& entry);

// The firmwares a drive boots under, or a kernel starts under.
struct Firmwares {
    bool bios = false;
    bool uefi64 = false;
    bool uefi32 = false;

    bool any() const { return bios || uefi64 || uefi32; }
    bool operator==(const Firmwares&) const = default;
};

// The entry the loader starts when the user only presses Enter or waits:
// with a menu the MENU DEFAULT label, else DEFAULT's label, else the
// first; without one the DEFAULT command line. The same for what ONTIMEOUT
// runs when the wait runs out.
struct DefaultEntry {
    std::string label;       // empty for a command line that names no label
    std::string file;        // as written
    std::string drive_path;  // where the loader finds it; empty when nowhere
    std::string missing;     // the first of its files that will not be there
    std::string missing_at;  // where the loader looks for that file
    KernelStarts starts;     // what its file is, for a Linux entry
    // The configuration that sets it out, as a drive path: its LABEL's, or
    // DEFAULT's for a command line, or the one the loader stays in.
    std::string config_file;
    EntryRuns runs = EntryRuns::kNothing;
    bool menu_without_entries = false;  // the menu would show no LABEL at all
    bool none = false;                  // neither a menu nor a DEFAULT
};

struct BootChainReport {
    std::string config_path;      // the configuration the loader reads first
    bool config_found = false;    // it will be on the drive
    std::string menu_name;        // as the config names it; empty: it starts no menu
    std::string menu_drive_path;  // where the loader will find it; empty when nowhere
    // Every place the loader looks for the menu, in its order.
    std::vector<std::string> menu_candidates;
    // The loader's folder once the configuration is read: libraries are
    // looked for there first.
    std::string working_directory = "/";
    ModuleFormat menu_format = ModuleFormat::kUnknown;
    // What the loader loads along with an ELF menu: its DT_NEEDED names,
    // then those of the libraries in turn, each once.
    std::vector<std::string> needed_libraries;
    // Needed but not on the loader's search path.
    std::vector<std::string> missing_libraries;
    // Why the libraries of an ELF menu could not be read; empty otherwise.
    std::string library_error;
    // (label, file) of kernels, initrds, modules and configs that menu
    // entries boot and that will not be on the drive.
    std::vector<std::pair<std::string, std::string>> missing_boot_files;
    // (file, the configuration that names it) of INCLUDE and CONFIG files
    // that will not be on the drive; the file alone for the configuration.
    std::vector<std::pair<std::string, std::string>> missing_includes;
    // (label, file) of KERNEL lines whose extension makes the loader run
    // the file as something other than a Linux kernel.
    std::vector<std::pair<std::string, std::string>> kernels_run_otherwise;
    std::size_t bootable_entries = 0;   // entries that boot a file
    std::size_t reachable_entries = 0;  // of those, the ones whose file is there
    DefaultEntry default_entry;
    // What runs by itself when the menu's or the prompt's time runs out,
    // where ONTIMEOUT names it; none where the default entry runs then.
    std::optional<DefaultEntry> timeout_entry;
};

// `read` serves both the configuration files and the modules' bytes.
BootChainReport CheckBootChain(const DriveReader& read,
                               const std::string& config_path = "/syslinux.cfg");

// Whether a SYSLINUX 3.x loader can show the menu; if not, why (an ELF
// module of 5.x/6.x, an empty file, a file of unknown format). A config
// that starts no menu and boots a kernel directly is fine.
std::expected<void, std::string> CheckLegacyLoaderRuns(const BootChainReport& report);

// A warning that the module the config starts as its menu will not be on
// the drive; empty when it will be or when there is none.
std::string DescribeMissingMenu(const BootChainReport& report);

// A warning naming the libraries an ELF menu needs that will not be on the
// drive; empty when none are missing.
std::string DescribeMissingLibraries(const BootChainReport& report);

// A warning listing up to five menu entries whose files will not be on the
// drive, with the total when there are more; empty when nothing is missing.
std::string DescribeMissingBootFiles(const BootChainReport& report);

// A warning naming the configuration files that will not be there, each
// with the file that includes it; empty when none is missing.
std::string DescribeMissingIncludes(const BootChainReport& report);

// A warning naming KERNEL files that will run as a boot sector, a PXE
// image, a module, a disk image or COMBOOT by their extension; empty when
// there are none.
std::string DescribeKernelsRunOtherwise(const BootChainReport& report);

// Refused, with the reason, when the loader can reach neither a menu nor
// a kernel from the configuration: the configuration is missing, holds
// neither, or every file it could start is missing. `menu_supplied`: the
// platform puts the menu where the loader looks.
std::expected<void, std::string> CheckBootReachable(const BootChainReport& report,
                                                    bool menu_supplied);

// How a refusal names a configuration file of the drive: the user edits
// the source's copy, which only the platform's plan knows.
using ConfigShown = std::function<std::string(const std::string& drive_path)>;

// Of the firmwares the drive is `written` for, those under which the
// default entry starts: its kernel and initrds are there and the kernel
// can start under that firmware (a module or a chained menu counts as
// starting where the loader runs it). Refused, naming the firmwares, the
// entry, the file, why and what to do, when it starts under none of them,
// or when what ONTIMEOUT runs does not start under each of those; the
// configuration to change as `shown` names it, else by its drive path.
std::expected<Firmwares, std::string> CheckDefaultStarts(const BootChainReport& report,
                                                         Firmwares written,
                                                         const ConfigShown& shown = {});

// The firmwares named for the user, joined in the program's language.
std::string NameFirmwares(Firmwares firmwares);

}  // namespace brinlo
