/*
 * Writes the UEFI half in a fixed order: read the drive's syslinux.cfg through a reader over the
 * drive, turn it into the EFI copy with its list of modules, gather the loader, core, each module
 * with its libraries and finally the configuration as one list of files, make the three folders,
 * write every file, then read every file back and compare. The first failure stops the run with
 * the path and the reason. Modules with no carried build are collected in left_out rather than
 * failing the run.
 */
#include "win32/efi_loader_writer.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/efi_config.h"
#include "core/little_endian.h"
#include "core/module_closure.h"
#include "core/syslinux_config.h"
#include "core/syslinux_module.h"
#include "core/text_format.h"
#include "win32/system_error.h"
#include "win32/utf8.h"
#include "win32/whole_file.h"
#include "win32/win32_texts.h"
#include "win32/windows_command_line.h"

namespace brinlo::win32 {
namespace {

struct PlacedFile {
    std::string drive_path;
    std::string_view bytes;
};

bool Listed(const std::vector<PlacedFile>& files, const std::string& drive_path) {
    return std::any_of(files.begin(), files.end(),
                       [&](const PlacedFile& f) { return f.drive_path == drive_path; });
}

// Keeps left_out free of repeats when several modules need the same library that is not carried.
void LeaveOut(const std::string& name, std::vector<std::string>& left_out) {
    if (std::find(left_out.begin(), left_out.end(), name) == left_out.end()) {
        left_out.push_back(name);
    }
}

// The module's carried EFI build and, transitively, the libraries it
// loads; ldlinux.c32 is the loader's own ldlinux.e64.
void AddModule(const std::string& name, const CarriedEfi& efi, std::vector<PlacedFile>& files,
               std::vector<std::string>& left_out) {
    // Returns the carried bytes or null; a drive path already listed is not added again, so a
    // library shared by several modules is written once.
    const auto place = [&](const std::string& module) {
        const std::string drive_path = std::string(kEfiModuleFolder) + "/" + module;
        const std::string_view* bytes = efi.Module(module);
        if (bytes == nullptr) {
            LeaveOut(module, left_out);
        } else if (!Listed(files, drive_path)) {
            files.push_back({drive_path, *bytes});
        }
        return bytes;
    };
    const std::string_view* bytes = place(name);
    // A module with no carried build brings no libraries either.
    if (bytes == nullptr) return;
    const auto needed = ElfNeededLibraries(AsBytes(*bytes));
    // When no needed list can be read from the module, it is placed alone.
    if (!needed) return;
    const LibraryClosure closure =
        FollowLibraries(*needed, [&](const std::string& library) -> std::optional<std::string> {
            const std::string_view* carried = efi.Module(library);
            if (carried == nullptr) return std::nullopt;
            return std::string(*carried);
        });
    for (const std::string& library : closure.libraries) place(library);
}

std::string Failed(std::string_view pattern, const std::string& path, DWORD error) {
    return WithSystemReason(FormatText(pattern, {{"path", path}}), error);
}

}  // namespace

std::vector<std::pair<std::string, std::uint64_t>> EfiFilesRoom(const CarriedEfi& efi) {
    // A configuration with its INCLUDEs written in, with room to spare.
    constexpr std::uint64_t kConfigBytes = 64 * 1024;
    const std::string boot(kEfiBootFolder);
    std::vector<std::pair<std::string, std::uint64_t>> room{
        {boot + "/BOOTX64.EFI", efi.loader.size()},
        {boot + "/ldlinux.e64", efi.core.size()},
        {boot + "/syslinux.cfg", kConfigBytes}};
    for (const auto& [name, bytes] : efi.modules) {
        room.emplace_back(std::string(kEfiModuleFolder) + "/" + name, bytes.size());
    }
    return room;
}

std::expected<EfiWritten, std::string> WriteEfiLoader(const DriveDesignation& drive,
                                                      const CarriedEfi& efi) {
    // A file the drive cannot give reads as absent rather than as an error.
    const DriveReader read = [&](const std::string& drive_path) -> std::optional<std::string> {
        auto bytes = ReadWholeFile(Widen(WindowsPath(drive, drive_path)));
        if (!bytes) return std::nullopt;
        return std::move(*bytes);
    };
    // Reads "/syslinux.cfg" at the drive's root, the file the BIOS steps left there.
    const BootConfig config = ReadBootConfig("/syslinux.cfg", read);
    const EfiConfig copy = WriteEfiConfig(config, read, kEfiModuleFolder);

    const std::string boot(kEfiBootFolder);
    std::vector<PlacedFile> files{{boot + "/BOOTX64.EFI", efi.loader},
                                  {boot + "/ldlinux.e64", efi.core}};
    EfiWritten written;
    for (const std::string& module : copy.modules) AddModule(module, efi, files, written.left_out);
    // Last, so a drive whose configuration is there holds everything else.
    files.push_back({boot + "/syslinux.cfg", copy.text});

    // Outer folder first, so each EnsureFolder call finds its parent in place.
    for (const std::string& folder : {std::string("/EFI"), boot, std::string(kEfiModuleFolder)}) {
        const std::string shown = WindowsPath(drive, folder);
        if (auto made = EnsureFolder(Widen(shown)); !made) {
            return std::unexpected(Failed(texts::kEfiFolderNotMade, shown, made.error()));
        }
    }
    for (const PlacedFile& file : files) {
        const std::string shown = WindowsPath(drive, file.drive_path);
        if (auto wrote = WriteWholeFile(Widen(shown), file.bytes); !wrote) {
            return std::unexpected(Failed(texts::kEfiFileNotWritten, shown, wrote.error()));
        }
    }
    // Read back like every step: a drive that lost a write says so here.
    for (const PlacedFile& file : files) {
        const std::string shown = WindowsPath(drive, file.drive_path);
        const auto found = ReadWholeFile(Widen(shown));
        if (!found) return std::unexpected(Failed(texts::kEfiFileNotRead, shown, found.error()));
        // Compares whole contents; the message reports both sizes, which can be equal when only
        // the bytes differ.
        if (*found != file.bytes) {
            return std::unexpected(
                FormatText(texts::kEfiFileDiffers, {{"path", shown},
                                                    {"expected", std::to_string(file.bytes.size())},
                                                    {"found", std::to_string(found->size())}}));
        }
    }
    // Success can still carry modules left out.
    return written;
}

}  // namespace brinlo::win32
