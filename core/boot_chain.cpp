/*
 * Walks a SYSLINUX configuration the way the loader would and records in a BootChainReport what
 * will be missing from the drive, then turns that report into warnings and refusals.
 * CheckBootChain reads the configuration through the DriveReader, finds the menu module, follows
 * an ELF menu's libraries, checks each entry's files, and resolves the default and ONTIMEOUT
 * entries. Every lookup goes through FindFirst, which takes the first candidate path the reader
 * can serve. The Describe and Check functions only read the finished report, so CheckBootChain
 * must run first. CheckDefaultStarts then narrows the firmwares the drive is written for to those
 * where the resolved default and timeout entries can start a kernel.
 */
#include "core/boot_chain.h"

#include "core/translation.h"

#include <algorithm>
#include <map>

#include "core/boot_chain_texts.h"
#include "core/config_words.h"
#include "core/drive_path.h"
#include "core/little_endian.h"
#include "core/module_closure.h"
#include "core/text_format.h"
#include "core/texts.h"

namespace brinlo {
namespace {

// Cap on how many missing boot files DescribeMissingBootFiles lists one by one; past it only the
// total is given.
constexpr std::size_t kListedBootFiles = 5;

// A candidate path the reader served, kept with its contents so callers can both report where the
// file was and inspect its bytes.
struct Found {
    std::string drive_path;
    std::string bytes;
};

// Tries candidates in their given order, which is the loader's search order, and stops at the
// first one the reader returns bytes for. An empty list, or a list where every read fails, yields
// nullopt. Example: for {"/a.c32", "/syslinux/a.c32"} with only the second present, the result
// names /syslinux/a.c32.
std::optional<Found> FindFirst(const std::vector<std::string>& candidates,
                               const DriveReader& read) {
    for (const std::string& candidate : candidates) {
        if (auto bytes = read(candidate)) return Found{candidate, std::move(*bytes)};
    }
    return std::nullopt;
}

// Loads what an ELF menu needs the way the module loader does; a library
// is named in the report by where the loader finds it.
void CheckLibraries(const std::vector<std::string>& direct, const BootConfig& config,
                    const DriveReader& read, BootChainReport& report) {
    // The closure reports libraries only by name, so this map keeps the drive path the callback
    // resolved for each one, for use in the error message.
    std::map<std::string, std::string> found_at;
    const LibraryClosure closure =
        FollowLibraries(direct, [&](const std::string& name) -> std::optional<std::string> {
            std::optional<Found> library = FindFirst(ModuleCandidates(name, config), read);
            if (!library) return std::nullopt;
            found_at[name] = library->drive_path;
            return std::move(library->bytes);
        });
    report.needed_libraries = closure.libraries;
    report.missing_libraries = closure.missing;
    // The error names the unreadable library by the path the callback recorded for it, followed by
    // the reason.
    if (closure.unreadable) {
        report.library_error =
            found_at[closure.unreadable->name] + ": " + closure.unreadable->reason;
    }
}

void CheckEntries(const BootConfig& config, const DriveReader& read, BootChainReport& report) {
    // Records (label, file) once for a file none of whose candidates can be read. Modules are
    // searched along the module candidates, and every other file is searched by FileCandidates.
    const auto check = [&](const BootEntry& entry, const std::string& file, bool module) {
        const auto candidates =
            module ? ModuleCandidates(file, config) : FileCandidates(file, config);
        if (!FindFirst(candidates, read)) report.missing_boot_files.emplace_back(entry.label, file);
    };
    for (const BootEntry& entry : config.entries) {
        const EntryRuns runs = HowEntryRuns(entry);
        // LOCALBOOT entries and labels with no file boot nothing, so they are left out of both
        // counts.
        if (runs == EntryRuns::kNothing) continue;
        ++report.bootable_entries;
        // The list's size before the main file is checked shows whether that one check added a
        // miss. Initrds are checked later, so they never affect reachable_entries.
        const std::size_t missing = report.missing_boot_files.size();
        check(entry, entry.file, runs == EntryRuns::kModule);
        if (report.missing_boot_files.size() == missing) ++report.reachable_entries;
        // An entry written as KERNEL, or with no kind, that its extension makes run as a module or
        // an image is recorded separately, so the user learns that it will not start as Linux.
        if ((entry.kind.empty() || entry.kind == "KERNEL") && runs != EntryRuns::kLinux) {
            report.kernels_run_otherwise.emplace_back(entry.label, entry.file);
        }
        // Only a Linux kernel gets initrds, so the initrd lists of other entries are not checked.
        if (runs != EntryRuns::kLinux) continue;
        for (const std::string& initrd : entry.initrds) check(entry, initrd, false);
    }
}

// Returns the first entry whose label matches exactly, or nullptr. When labels are duplicated, the
// earlier entry wins.
const BootEntry* Labelled(const BootConfig& config, std::string_view label) {
    for (const BootEntry& entry : config.entries) {
        if (entry.label == label) return &entry;
    }
    return nullptr;
}

// Whether an entry's files are there, and what its kernel is; `config_file`
// is where it is set out.
DefaultEntry Resolved(const BootEntry& entry, std::string config_file, const BootConfig& config,
                      const DriveReader& read) {
    DefaultEntry out;
    out.label = entry.label;
    out.file = entry.file;
    out.config_file = std::move(config_file);
    out.runs = HowEntryRuns(entry);
    // An entry that boots nothing keeps only its label, file and configuration; drive_path and
    // missing stay empty.
    if (out.runs == EntryRuns::kNothing) return out;
    // Records the file that is missing and the first place the loader looks for it, falling back
    // to the bare name when there are no candidates.
    const auto missing = [&](const std::string& file, const std::vector<std::string>& looked) {
        out.missing = file;
        out.missing_at = looked.empty() ? file : looked.front();
    };
    const auto candidates = out.runs == EntryRuns::kModule ? ModuleCandidates(entry.file, config)
                                                           : FileCandidates(entry.file, config);
    const std::optional<Found> found = FindFirst(candidates, read);
    if (!found) {
        missing(entry.file, candidates);
        return out;
    }
    out.drive_path = found->drive_path;
    // Only a Linux kernel's header is read, to learn which firmwares it declares entry points for;
    // modules and images stop once their path is known.
    if (out.runs != EntryRuns::kLinux) return out;
    out.starts = ReadKernelHeader(AsBytes(found->bytes));
    // Initrds are checked in order, and only the first missing one is recorded.
    for (const std::string& initrd : entry.initrds) {
        const auto looked = FileCandidates(initrd, config);
        if (FindFirst(looked, read)) continue;
        missing(initrd, looked);
        break;
    }
    return out;
}

DefaultEntry ResolvedLabel(const BootConfig& config, const BootEntry& entry,
                           const DriveReader& read) {
    // Derives the entry's index from its address, so `entry` must be an element of config.entries.
    // entry_files runs in step with entries and gives the configuration that declared that label.
    const auto index = static_cast<std::size_t>(&entry - config.entries.data());
    return Resolved(entry, config.entry_files[index], config, read);
}

// A command line as the loader runs DEFAULT and ONTIMEOUT: the label its
// first word names, else that word as a file; `config_file` holds the line.
DefaultEntry ResolvedCommand(const BootConfig& config, const std::string& command_line,
                             const std::string& config_file, const DriveReader& read) {
    const std::string word = config_words::FirstWord(command_line);
    // A label named by the first word wins.
    if (const BootEntry* entry = Labelled(config, word)) return ResolvedLabel(config, *entry, read);
    // Otherwise the word is taken as a file, in an entry with no label or kind, which HowEntryRuns
    // classifies by extension; its configuration is the one where the command line was written.
    BootEntry command;
    command.file = word;
    return Resolved(command, config_file, config, read);
}

// The entry the loader starts when nobody chooses, and whether its files
// are there: a menu starts at MENU DEFAULT, else at the label a UI
// configuration's DEFAULT names, else at its first; with no menu the
// loader runs DEFAULT as a command line, a label's or a file's name.
DefaultEntry FindDefault(const BootConfig& config, const DriveReader& read) {
    DefaultEntry out;
    out.config_file = config.config_file;
    const std::string word = config_words::FirstWord(config.default_command);
    // Without a UI module there is no menu, so DEFAULT runs as a command line. An empty DEFAULT
    // leaves the loader at its prompt, which is reported as `none`.
    if (config.ui_module.empty()) {
        if (word.empty()) {
            out.none = true;
            return out;
        }
        return ResolvedCommand(config, config.default_command, config.default_file, read);
    }
    // A menu with no entries has nothing to start. It is flagged so the refusal can say the menu
    // shows no LABEL.
    if (config.entries.empty()) {
        out.menu_without_entries = true;
        return out;
    }
    const BootEntry* entry = nullptr;
    // MENU DEFAULT comes first. DEFAULT's word is tried as a label only when the menu came from
    // UI, and a name that matches no entry falls through to the first entry.
    if (!config.menu_default.empty()) entry = Labelled(config, config.menu_default);
    if (!entry && config.ui_source == "UI" && !word.empty()) entry = Labelled(config, word);
    if (!entry) entry = &config.entries.front();
    return ResolvedLabel(config, *entry, read);
}

// What runs when the wait runs out, where that is ONTIMEOUT and not the
// default entry: a menu that waits for a time, or the prompt PROMPT asks
// for; without either DEFAULT runs at once, and without a time nothing
// runs by itself.
std::optional<DefaultEntry> FindTimeoutEntry(const BootConfig& config, const DriveReader& read) {
    // Needs a wait (a menu or PROMPT), a positive TIMEOUT or TOTALTIMEOUT, and an ONTIMEOUT that
    // names something. Otherwise nullopt means the default entry is what runs when the wait ends.
    const bool waits = !config.ui_module.empty() || config.prompt;
    const bool times_out = config.timeout > 0 || config.total_timeout > 0;
    if (!waits || !times_out || config_words::FirstWord(config.on_timeout).empty()) {
        return std::nullopt;
    }
    return ResolvedCommand(config, config.on_timeout, config.on_timeout_file, read);
}

}  // namespace

EntryRuns HowEntryRuns(const BootEntry& entry) {
    // An explicit kind decides first, and any unrecognised non-empty kind counts as an image. For
    // KERNEL or no kind, the extension decides. Example: vmlinuz matches no listed extension and
    // runs as Linux, while memdisk.img runs as an image.
    if (entry.kind == "LOCALBOOT" || entry.file.empty()) return EntryRuns::kNothing;
    if (entry.kind == "COM32") return EntryRuns::kModule;
    if (entry.kind == "LINUX") return EntryRuns::kLinux;
    if (!entry.kind.empty() && entry.kind != "KERNEL") return EntryRuns::kImage;
    // KERNEL, or a label alone: the file's extension decides.
    if (HasExtension(entry.file, ".c32")) return EntryRuns::kModule;
    for (const char* other : {".bss", ".bs", ".bin", ".0", ".img", ".com", ".cbt"}) {
        if (HasExtension(entry.file, other)) return EntryRuns::kImage;
    }
    return EntryRuns::kLinux;
}

BootChainReport CheckBootChain(const DriveReader& read, const std::string& config_path) {
    // The configuration is read first because it supplies every later lookup's search path,
    // working directory and include results.
    const BootConfig config = ReadBootConfig(config_path, read);
    BootChainReport report;
    report.config_path = ResolveDrivePath("/", config_path);
    // The configuration counts as found once at least one file was read.
    report.config_found = !config.files_read.empty();
    report.working_directory = config.working_directory;
    // missing_includes and missing_include_sources are parallel lists. An empty source marks the
    // top-level configuration itself, which CheckBootReachable reports through config_found
    // instead.
    for (std::size_t i = 0; i < config.missing_includes.size(); ++i) {
        const std::string& from = config.missing_include_sources[i];
        if (from.empty()) continue;  // the configuration itself: refused below
        report.missing_includes.emplace_back(config.missing_includes[i], from);
    }
    report.menu_name = config.ui_module;
    // The candidates are kept even when the menu is found, so DescribeMissingMenu can name every
    // place that was searched.
    report.menu_candidates = ModuleCandidates(report.menu_name, config);
    if (!report.menu_name.empty()) {
        if (const auto menu = FindFirst(ModuleCandidates(report.menu_name, config), read)) {
            report.menu_drive_path = menu->drive_path;
            report.menu_format = ClassifyModule(AsBytes(menu->bytes));
            // Only an ELF menu has DT_NEEDED libraries to follow. Failing to read them is reported
            // as library_error, prefixed with the menu's path.
            if (report.menu_format == ModuleFormat::kElf) {
                const auto needed = ElfNeededLibraries(AsBytes(menu->bytes));
                if (needed) {
                    CheckLibraries(*needed, config, read, report);
                } else {
                    report.library_error = menu->drive_path + ": " + needed.error();
                }
            }
        }
    }
    // Entries, default and timeout are resolved whether or not the menu was found, so every later
    // check has its data.
    CheckEntries(config, read, report);
    report.default_entry = FindDefault(config, read);
    report.timeout_entry = FindTimeoutEntry(config, read);
    return report;
}

std::expected<void, std::string> CheckLegacyLoaderRuns(const BootChainReport& report) {
    // No menu found on the drive passes here; DescribeMissingMenu and CheckBootReachable deal with
    // that case. Of the found formats, only COM32 passes.
    if (report.menu_drive_path.empty()) return {};
    const TextField file{"file", report.menu_drive_path};
    switch (report.menu_format) {
        case ModuleFormat::kElf:
            return std::unexpected(FormatText(Tr(texts::kMenuIsElf), {file}));
        case ModuleFormat::kEmpty:
            return std::unexpected(FormatText(Tr(texts::kMenuIsEmpty), {file}));
        case ModuleFormat::kUnknown:
            return std::unexpected(FormatText(Tr(texts::kMenuIsUnknown), {file}));
        case ModuleFormat::kCom32:
            break;
    }
    return {};
}

std::string DescribeMissingMenu(const BootChainReport& report) {
    // Warns only when a menu is named and none of its candidates could be read.
    if (report.menu_name.empty() || !report.menu_drive_path.empty()) return {};
    std::string out = FormatText(Tr(texts::kMenuMissing), {{"file", report.menu_name}});
    if (!report.menu_candidates.empty()) {
        out += FormatText(Tr(texts::kLoaderLooksIn),
                          {{"places", JoinedNames(report.menu_candidates)}});
    }
    return out;
}

std::string DescribeMissingLibraries(const BootChainReport& report) {
    if (report.missing_libraries.empty()) return {};
    return FormatText(
        Tr(texts::kLibrariesMissing),
        {{"file", report.menu_drive_path}, {"libraries", JoinedNames(report.missing_libraries)}});
}

std::string DescribeMissingBootFiles(const BootChainReport& report) {
    const auto& missing = report.missing_boot_files;
    if (missing.empty()) return {};
    std::string out(Tr(texts::kBootFilesMissing));
    // Example: with 8 missing files the first five are listed, then a line giving the total of 8,
    // not the 3 left over.
    const std::size_t listed = std::min(missing.size(), kListedBootFiles);
    for (std::size_t i = 0; i < listed; ++i) {
        out += "\n";
        out += FormatText(Tr(texts::kBootFileLine),
                          {{"label", missing[i].first}, {"file", missing[i].second}});
    }
    if (missing.size() > listed) {
        out += "\n";
        out += FormatText(Tr(texts::kBootFilesMore), {{"count", std::to_string(missing.size())}});
    }
    return out;
}

namespace {

// Picks the phrase for how a non-Linux KERNEL file runs. Extensions not matched here, such as .bs,
// .bss and .bin, fall through to the boot-sector wording.
std::string_view HowItRuns(const std::string& file) {
    if (HasExtension(file, ".c32")) return Tr(texts::kRunsAsModule);
    if (HasExtension(file, ".0")) return Tr(texts::kRunsAsPxe);
    if (HasExtension(file, ".img")) return Tr(texts::kRunsAsDiskImage);
    if (HasExtension(file, ".com") || HasExtension(file, ".cbt")) return Tr(texts::kRunsAsComboot);
    return Tr(texts::kRunsAsBootSector);
}

}  // namespace

std::string DescribeMissingIncludes(const BootChainReport& report) {
    if (report.missing_includes.empty()) return {};
    // One line per including file: a tree that leaves out a set of
    // configurations is told so once, not once per file.
    std::vector<std::string> sources;
    // Sources are gathered in first-seen order, so the lines follow the order of the report.
    for (const auto& named : report.missing_includes) {
        if (std::find(sources.begin(), sources.end(), named.second) == sources.end()) {
            sources.push_back(named.second);
        }
    }
    std::string out(Tr(texts::kIncludesMissing));
    for (const std::string& from : sources) {
        std::vector<std::string> files;
        // Gathers every file included from this source, so one line can name them all together.
        for (const auto& [file, source] : report.missing_includes) {
            if (source == from) files.push_back(file);
        }
        out += "\n";
        out += FormatText(Tr(texts::kIncludeLine), {{"file", JoinedNames(files)}, {"from", from}});
    }
    return out;
}

std::string DescribeKernelsRunOtherwise(const BootChainReport& report) {
    if (report.kernels_run_otherwise.empty()) return {};
    std::string out(Tr(texts::kKernelsRunOtherwise));
    for (const auto& [label, file] : report.kernels_run_otherwise) {
        out += "\n";
        out += FormatText(Tr(texts::kKernelRunsLine),
                          {{"label", label}, {"file", file}, {"how", HowItRuns(file)}});
    }
    return out;
}

std::expected<void, std::string> CheckBootReachable(const BootChainReport& report,
                                                    bool menu_supplied) {
    // A menu counts when it was found on the drive or the platform supplies it. The check passes
    // when the configuration is there and either a menu counts or at least one entry's main file
    // is present.
    const bool menu =
        !report.menu_name.empty() && (!report.menu_drive_path.empty() || menu_supplied);
    if (report.config_found && (menu || report.reachable_entries > 0)) return {};
    std::string reason;
    // Reasons run from the most basic to the most specific: no configuration, nothing bootable,
    // entries all missing with no menu, then the menu and all entries missing.
    if (!report.config_found) {
        reason = FormatText(Tr(texts::kUnreachableNoConfig), {{"config", report.config_path}});
    } else if (report.menu_name.empty() && report.bootable_entries == 0) {
        reason = Tr(texts::kUnreachableNothing);
    } else if (report.menu_name.empty()) {
        reason = FormatText(Tr(texts::kUnreachableNoEntries),
                            {{"count", std::to_string(report.bootable_entries)}});
    } else {
        reason = FormatText(
            Tr(texts::kUnreachableAllMissing),
            {{"menu", report.menu_name}, {"count", std::to_string(report.bootable_entries)}});
    }
    return std::unexpected(
        FormatText(Tr(texts::kUnreachable), {{"config", report.config_path}, {"reason", reason}}));
}

}  // namespace brinlo

namespace brinlo {
namespace {

Firmwares Both(Firmwares a, Firmwares b) {
    // Firmware-by-firmware intersection of the two sets.
    return {a.bios && b.bios, a.uefi64 && b.uefi64, a.uefi32 && b.uefi32};
}

// Where the entry's file runs once it is there: a module or a chained
// menu wherever the loader runs, a boot sector or other image under the
// BIOS only, a kernel as its header says.
Firmwares StartsUnder(const DefaultEntry& entry) {
    // Modules, and entries that boot nothing, start wherever the loader runs. Images start under
    // BIOS only. A Linux kernel starts where its header declares entry points.
    switch (entry.runs) {
        case EntryRuns::kNothing:
        case EntryRuns::kModule:
            return {true, true, true};
        case EntryRuns::kImage:
            return {true, false, false};
        case EntryRuns::kLinux:
            break;
    }
    return {entry.starts.bios, entry.starts.uefi64, entry.starts.uefi32};
}

std::string WhyNothingStarts(const BootChainReport& report, const DefaultEntry& entry,
                             Firmwares written) {
    // A menu without labels is explained together with every include that could not be found,
    // since those files' labels were never read, plus the folder that relative names start from.
    if (entry.menu_without_entries) {
        std::string reason = FormatText(Tr(texts::kDefaultNoLabels), {{"menu", report.menu_name}});
        std::vector<std::string> lost;
        for (const auto& [file, from] : report.missing_includes) lost.push_back(file);
        if (!lost.empty()) {
            reason +=
                FormatText(Tr(texts::kDefaultIncludesLost),
                           {{"files", JoinedNames(lost)}, {"folder", report.working_directory}});
        }
        return reason;
    }
    // A missing file is the first reason given, ahead of anything the kernel header says.
    if (!entry.missing.empty()) {
        return FormatText(Tr(texts::kDefaultFileMissing),
                          {{"file", entry.missing}, {"path", entry.missing_at}});
    }
    const TextField file{"file", entry.drive_path};
    // Once every file is present, the kernel's kind decides. An EFI application or an unknown file
    // is refused outright; a Linux kernel that reaches this point lacks an entry point for
    // `written`.
    switch (entry.starts.kind) {
        case KernelKind::kEfiApplication:
            return FormatText(Tr(texts::kDefaultEfiApplication), {file});
        case KernelKind::kUnknown:
            return FormatText(Tr(texts::kDefaultNotKernel), {file});
        case KernelKind::kLinux:
            break;
    }
    return FormatText(Tr(texts::kDefaultWrongFirmware),
                      {file, {"firmwares", NameFirmwares(written)}});
}

// Of `written`, where the entry starts a kernel; none while a file is missing.
Firmwares StartsWhere(const DefaultEntry& entry, Firmwares written) {
    // An empty menu or a missing file starts nothing anywhere, whatever the kernel header
    // declares.
    if (entry.menu_without_entries || !entry.missing.empty()) return {};
    return Both(StartsUnder(entry), written);
}

// Why `entry` starts nothing under `firmwares`, in the words of `text`,
// naming the configuration that sets it out as the user knows it.
std::string Refusal(std::string_view text, const BootChainReport& report, const DefaultEntry& entry,
                    Firmwares firmwares, const ConfigShown& shown) {
    // A command-line entry has no label, so it is named by its file.
    const std::string name = entry.label.empty() ? entry.file : entry.label;
    return FormatText(Tr(text), {{"firmwares", NameFirmwares(firmwares)},
                                 {"entry", name},
                                 {"config", shown ? shown(entry.config_file) : entry.config_file},
                                 {"reason", WhyNothingStarts(report, entry, firmwares)}});
}

}  // namespace

std::string NameFirmwares(Firmwares firmwares) {
    // Names come in a fixed order, BIOS, 64-bit UEFI, then 32-bit UEFI; an empty set gives the
    // joining of no names.
    std::vector<std::string> names;
    if (firmwares.bios) names.emplace_back(Tr(texts::kFirmwareBios));
    if (firmwares.uefi64) names.emplace_back(Tr(texts::kFirmwareUefi64));
    if (firmwares.uefi32) names.emplace_back(Tr(texts::kFirmwareUefi32));
    return JoinedNames(names);
}

std::expected<Firmwares, std::string> CheckDefaultStarts(const BootChainReport& report,
                                                         Firmwares written,
                                                         const ConfigShown& shown) {
    const DefaultEntry& entry = report.default_entry;
    // Without a menu or a DEFAULT the loader waits at its prompt; whether
    // anything there can start is CheckBootReachable's to say.
    if (entry.none || !report.config_found) return written;
    const Firmwares starts = StartsWhere(entry, written);
    if (!starts.any()) {
        // The menu wording is used when the menu shows no labels, and the default-entry wording
        // otherwise.
        const std::string_view text =
            entry.menu_without_entries ? texts::kMenuStartsNothing : texts::kDefaultStartsNothing;
        return std::unexpected(Refusal(text, report, entry, written, shown));
    }
    // Nobody at the keyboard gets ONTIMEOUT: it must start wherever the
    // default entry does.
    if (!report.timeout_entry) return starts;
    // ONTIMEOUT is judged only against the firmwares where the default entry starts. Example: if
    // the default starts under BIOS and 64-bit UEFI and the ONTIMEOUT kernel declares only BIOS,
    // then `lacking` is {uefi64} and the refusal names 64-bit UEFI.
    const Firmwares timed = StartsWhere(*report.timeout_entry, starts);
    if (timed == starts) return starts;
    const Firmwares lacking{starts.bios && !timed.bios, starts.uefi64 && !timed.uefi64,
                            starts.uefi32 && !timed.uefi32};
    return std::unexpected(
        Refusal(texts::kTimeoutStartsNothing, report, *report.timeout_entry, lacking, shown));
}

}  // namespace brinlo
