// The boot configuration as the SYSLINUX loader will read it from the
// drive: which module it starts as its menu, where it looks for modules,
// and which files each menu entry boots. Modelled on the config parser of
// SYSLINUX 6 (ldlinux.c32), which agrees with 3.82's for what is read here;
// PATH exists only from 5.x on, and 3.82 ignores it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brinlo {

// A file's bytes as they will be on the drive, or nothing when the file
// will not be there. Paths are absolute and '/'-separated
// ("/syslinux.cfg", "/isolinux/boot.cfg"); the drive is FAT, so a reader
// should match names without regard to ASCII case as the loader does.
using DriveReader = std::function<std::optional<std::string>(const std::string& drive_path)>;

struct BootEntry {
    std::string label;
    // KERNEL, LINUX, BOOT, BSS, PXE, FDIMAGE, COMBOOT, COM32, CONFIG or
    // LOCALBOOT as written, upper-cased; empty when the label has no such
    // line and so boots the file named like the label.
    std::string kind;
    // The first word of that line (the label itself when there is none).
    std::string file;
    // From INITRD and from initrd=a,b options on the APPEND (or, when the
    // label has none, the global APPEND) and KERNEL lines, as written.
    std::vector<std::string> initrds;

    bool operator==(const BootEntry&) const = default;
};

struct BootConfig {
    // The module the config starts as its menu: UI's first word, else
    // DEFAULT's first word when it names a .c32 file or a label that runs
    // one, with no UI anywhere; empty if none. As written.
    std::string ui_module;
    std::string ui_source;  // "UI" or "DEFAULT"; empty with ui_module
    // The last DEFAULT line's value as written, kept beside a UI: with no
    // menu the loader runs it as a command line, a menu starts at its label.
    std::string default_command;
    std::string default_file;  // the configuration file that line is in
    // What runs when the wait at the menu or the prompt runs out, as
    // written; ONTIMEOUT and TIMEOUT of the top menu level, where it starts.
    std::string on_timeout;
    std::string on_timeout_file;  // the configuration file that line is in
    // TIMEOUT and TOTALTIMEOUT in tenths of a second; 0 waits for ever.
    long long timeout = 0;
    long long total_timeout = 0;
    // PROMPT: without a menu the loader waits at its boot: prompt for a
    // command line instead of running DEFAULT at once.
    bool prompt = false;
    // The label marked MENU DEFAULT, the last one; empty if none.
    std::string menu_default;
    // PATH entries as written, in the order they appear.
    std::vector<std::string> search_path;
    // The labels the loader can boot. Menu separators, disabled labels and
    // labels that only move between menus (MENU GOTO/EXIT/QUIT) are left
    // out; nested menus are flattened.
    std::vector<BootEntry> entries;
    // For each entry, the configuration file its LABEL line is in.
    std::vector<std::string> entry_files;
    // The configuration the loader stays in: the one asked for, or the
    // last a CONFIG label moved to.
    std::string config_file;
    // Every configuration file read, in order, as drive paths.
    std::vector<std::string> files_read;
    // Configuration files looked for that will not be there: the config
    // itself, INCLUDE and MENU INCLUDE files, and CONFIG targets.
    std::vector<std::string> missing_includes;
    // For each of those, the file that names it, in the same order; empty
    // for the configuration itself.
    std::vector<std::string> missing_include_sources;
    // The loader's current directory once the config is read: relative
    // names resolve against it. The config's own folder, unless a CONFIG
    // label with an APPEND directory moved it.
    std::string working_directory = "/";
};

// Reads `config_path` and what it includes as the loader does: directives
// without regard to case after leading blanks; lines starting with '#' and
// unknown directives ignored; INCLUDE and MENU INCLUDE inserted where they
// stand, relative names resolved against the working directory (not the
// including file's folder), at most 16 levels deep so loops end. CONFIG
// is a label type, as in the loader: when the config boots straight into
// such a label (DEFAULT names it, no UI), the new config replaces all that
// was read, and the label's APPEND, if any, becomes the working directory.
BootConfig ReadBootConfig(const std::string& config_path, const DriveReader& read);

// Where the loader looks for module `name`, in its order: the name against
// the working directory (an absolute name as it is), then each PATH entry
// with the name appended. The 6.x loader keeps PATH entries in a list it
// adds to at the front, so the entry written last is tried first. A name
// not ending in ".c32" gets that suffix, as the loader adds it for COM32
// labels and tries it first for UI and DEFAULT names. No duplicates.
std::vector<std::string> ModuleCandidates(const std::string& name, const BootConfig& config);

// Where the loader looks for a kernel, initrd or configuration file: only
// against the working directory, PATH is for modules.
std::vector<std::string> FileCandidates(const std::string& name, const BootConfig& config);

}  // namespace brinlo
