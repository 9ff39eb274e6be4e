/*
 * Plans what /EFI/BOOT will hold as drive entries: the two folders first, then for each EFI build
 * its loader, its ldlinux, a module folder, the modules the configuration runs with the libraries
 * they load, and a configuration text written to a temporary file. Collector appends to the shared
 * EfiBoot and skips any drive path already planned, so later additions never replace earlier ones.
 * Once every build is planned, the kernels are checked against the UEFI widths written.
 * DescribeFirmwares and DescribeForeignEfiBoot turn a finished plan into one line for the user,
 * and the plan's configs keep the temporary files alive while the writers read them.
 */
#include "linux/boot/efi_boot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>

#include "core/boot_chain.h"
#include "core/efi_config.h"
#include "core/host_file.h"
#include "core/kernel_header.h"
#include "core/layout_views.h"
#include "core/little_endian.h"
#include "core/text_format.h"
#include "core/texts.h"
#include "core/translation.h"
#include "linux/boot/efi_texts.h"
#include "linux/boot/module_set.h"

namespace brinlo::linux_port {
namespace fs = std::filesystem;
namespace {

// The error names the file that could not be found; its text points to the package and to
// --no-efi.
std::unexpected<std::string> Missing(const fs::path& path) {
    return std::unexpected(FormatText(Tr(texts::kEfiLoaderMissing), {{"path", path.string()}}));
}

// `name` may hold a subfolder: "x64/menu.c32" becomes kEfiBootFolder followed by "/x64/menu.c32".
std::string InBootFolder(const std::string& name) {
    return std::string(kEfiBootFolder) + "/" + name;
}

// Holds a reference to the EfiBoot it fills, so that EfiBoot must outlive the Collector.
class Collector {
public:
    explicit Collector(EfiBoot& efi) : efi_(efi) {}

    void AddFolder(const std::string& path) {
        // A folder entry has no source and a size of 0.
        efi_.entries.push_back(MakeDriveEntry(path, {}, true, 0));
    }

    // `name` is relative to /EFI/BOOT.
    std::expected<void, std::string> Add(const std::string& name, const fs::path& source) {
        // A path already planned is success, not an error, so a library loaded by two modules is
        // listed once and the first source wins.
        if (Holds(name)) return {};
        std::error_code ec;
        // The size is taken now and carried in the entry; a file that cannot be stat'ed is
        // reported as missing.
        const auto size = fs::file_size(source, ec);
        if (ec) return Missing(source);
        efi_.entries.push_back(MakeDriveEntry(InBootFolder(name), source, false, size));
        return {};
    }

    // A module of the EFI build and what it loads, each once; ldlinux is
    // the loader's own. `built_as`: the build's name for it, when the tree
    // uses another.
    std::expected<void, std::string> AddModule(const std::string& name, const EfiBuild& build,
                                               const std::string& built_as = {}) {
        const fs::path& dir = build.modules_dir;
        // With `built_as`, the bytes come from another module of the build but are placed under
        // `name`.
        const fs::path source = dir / (built_as.empty() ? name : built_as);
        const auto libraries = LibrariesInSet(source, dir);
        // The error value is the path that was not found.
        if (!libraries) return Missing(libraries.error());
        // The module goes in before its libraries; the first failure stops the rest.
        if (auto added = Add(build.module_folder + "/" + name, source); !added) return added;
        for (const std::string& library : *libraries) {
            if (auto added = Add(build.module_folder + "/" + library, dir / library); !added) {
                return added;
            }
        }
        return {};
    }

private:
    bool Holds(const std::string& name) const {
        // Compared by DrivePathKey, so two spellings the key treats alike count as one path.
        const std::string key = DrivePathKey(InBootFolder(name));
        return std::any_of(efi_.entries.begin(), efi_.entries.end(),
                           [&](const DriveEntry& e) { return DrivePathKey(e.drive_path) == key; });
    }

    EfiBoot& efi_;
};

// Kernels the menu starts that no EFI loader written can start: the
// kernel's setup header says under which UEFI width it runs.
void CheckKernels(const BootConfig& config, const DriveReader& read, EfiBoot& efi) {
    // Every kernel found is gathered into a single warning.
    std::vector<std::string> lines;
    for (const BootEntry& entry : config.entries) {
        if (HowEntryRuns(entry) != EntryRuns::kLinux) continue;
        const auto candidates = FileCandidates(entry.file, config);
        if (candidates.empty()) continue;
        // Only the first candidate is read.
        const std::optional<std::string> kernel = read(candidates.front());
        // A kernel that will not be there is named by the BIOS checks.
        if (!kernel) continue;
        const KernelStarts starts = ReadKernelHeader(AsBytes(*kernel));
        // A kernel is kept if it declares a 64-bit UEFI entry, or a 32-bit one while the 32-bit
        // build is written. A kernel with only a 32-bit entry and no 32-bit build is therefore
        // BIOS-only.
        if (starts.uefi64 || (starts.uefi32 && efi.uefi32)) continue;
        efi.kernels_bios_only.push_back(entry.label);
        lines.push_back(FormatText(Tr(texts::kEfiKernelLine),
                                   {{"label", entry.label}, {"file", candidates.front()}}));
    }
    if (lines.empty()) return;
    // The header text comes first, then one line per kernel.
    std::string warning(Tr(texts::kEfiKernelsWithoutStub));
    for (const std::string& line : lines) warning += "\n" + line;
    efi.warnings.push_back(std::move(warning));
}

}  // namespace

std::expected<std::shared_ptr<const OwnedFile>, std::string> OwnedFile::Write(
    const std::string& text) {
    // mkstemp replaces the XXXXXX in place, so the name must be a writable buffer.
    std::string name = (fs::temp_directory_path() / "brinlo-efi-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    // The owner exists before any write, so every failed return drops it and the destructor
    // removes the file.
    std::shared_ptr<const OwnedFile> file(new OwnedFile(name));
    std::size_t done = 0;
    while (done < text.size()) {
        // Partial writes loop until the whole text is out.
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // errno is saved before close, which could change it.
            const std::string reason = std::strerror(errno);
            ::close(fd);
            return std::unexpected(reason);
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (::close(fd) != 0) return std::unexpected(std::string(std::strerror(errno)));
    return file;
}

OwnedFile::~OwnedFile() {
    std::error_code ec;
    // Removal errors are ignored so the destructor never throws.
    fs::remove(path_, ec);
}

namespace {

// One build's loader, ldlinux, modules and configuration.
std::expected<void, std::string> PlanBuild(const BootConfig& config, const DriveReader& read,
                                           const EfiBuild& build, const std::string& menu_same_as,
                                           EfiBoot& efi) {
    // The module folder as a drive path, for example kEfiBootFolder followed by "/x64".
    const std::string module_folder = InBootFolder(build.module_folder);
    const EfiConfig copy = WriteEfiConfig(config, read, module_folder);
    Collector files(efi);
    // Once a build is planned, a missing loader or ldlinux refuses the whole plan, even for a
    // build that is not required.
    if (auto added = files.Add(build.boot_name, build.loader); !added) return added;
    if (auto added = files.Add(build.core_name, build.modules_dir / build.core_name); !added) {
        return added;
    }
    // The folder entry comes before the modules inside it.
    files.AddFolder(module_folder);
    std::vector<std::string> without_efi_build;
    for (const std::string& module : copy.modules) {
        // The menu comes first; the tree's may be another module renamed.
        const std::string built_as =
            &module == &copy.modules.front() && !menu_same_as.empty() ? menu_same_as : "";
        // A module this build lacks is only noted here, not treated as an error.
        if (!fs::is_regular_file(build.modules_dir / (built_as.empty() ? module : built_as))) {
            without_efi_build.push_back(module);
            continue;
        }
        if (auto added = files.AddModule(module, build, built_as); !added) return added;
    }
    // Both builds carry the same modules: one word, for the 64-bit one.
    if (!without_efi_build.empty() && build.required) {
        efi.warnings.push_back(FormatText(
            Tr(texts::kEfiModulesMissing),
            {{"modules", JoinedNames(without_efi_build)}, {"folder", build.modules_dir.string()}}));
    }
    auto written = OwnedFile::Write(copy.text);
    if (!written) {
        return std::unexpected(
            FormatText(Tr(texts::kEfiConfigNotWritten), {{"reason", written.error()}}));
    }
    // The entry's source is the temporary file, and its size is the length of the text.
    efi.entries.push_back(MakeDriveEntry(InBootFolder(build.config_name), (*written)->path(), false,
                                         copy.text.size()));
    // Keeping the owner here keeps the temporary file on disk for as long as the EfiBoot lives.
    efi.configs.push_back(std::move(*written));
    return {};
}

}  // namespace

std::expected<EfiBoot, std::string> PlanEfiBoot(const DriveReader& read,
                                                const std::vector<EfiBuild>& builds,
                                                const std::string& menu_same_as) {
    const BootConfig config = ReadBootConfig("/syslinux.cfg", read);
    EfiBoot efi;
    // The folders come before any file that goes in them.
    efi.entries.push_back(MakeDriveEntry("/EFI", {}, true, 0));
    efi.entries.push_back(MakeDriveEntry(kEfiBootFolder, {}, true, 0));
    for (const EfiBuild& build : builds) {
        // An optional build is skipped quietly when its loader is absent. A required build goes on
        // to PlanBuild, whose Add reports the loader as missing.
        if (!build.required && !fs::is_regular_file(build.loader)) continue;
        if (auto planned = PlanBuild(config, read, build, menu_same_as, efi); !planned) {
            return std::unexpected(planned.error());
        }
        // The only build marked as not required is the 32-bit one, so planning it sets uefi32.
        if (!build.required) efi.uefi32 = true;
    }
    // Runs after the loop because it depends on uefi32.
    CheckKernels(config, read, efi);
    return efi;
}

brinlo::Firmwares WrittenFor(const EfiBoot& efi) {
    return {true, !efi.entries.empty(), efi.uefi32};
}

std::string DescribeFirmwares(const EfiBoot& efi, brinlo::Firmwares starts, bool bios_boot_code) {
    // Unlike WrittenFor, BIOS counts as written only with boot code in the MBR.
    const brinlo::Firmwares written{bios_boot_code, !efi.entries.empty(), efi.uefi32};
    // A firmware is named only if it is both written and started by the default entry. BIOS comes
    // first, then the UEFI widths inside the Secure Boot text. Example: starts {bios, uefi64},
    // written {true, true, false} gives BIOS, then the 64-bit UEFI.
    std::string names = NameFirmwares({starts.bios && written.bios, false, false});
    const std::string uefi =
        NameFirmwares({false, starts.uefi64 && written.uefi64, starts.uefi32 && written.uefi32});
    if (!uefi.empty()) {
        if (!names.empty()) names += Tr(brinlo::texts::kListSeparator);
        names += FormatText(Tr(texts::kUefiSecureBootOff), {{"uefi", uefi}});
    }
    if (names.empty()) names = Tr(texts::kNoFirmware);
    // Each note begins with its own separator and is appended straight after the names.
    std::string notes;
    if (!bios_boot_code) notes += Tr(texts::kNotBiosWithoutBootCode);
    if (efi.entries.empty()) notes += Tr(texts::kNoEfiAsAsked);
    // Refused firmwares are those written but not started by the default entry.
    const brinlo::Firmwares refused{written.bios && !starts.bios, written.uefi64 && !starts.uefi64,
                                    written.uefi32 && !starts.uefi32};
    if (refused.any()) {
        notes += FormatText(Tr(texts::kDefaultNotUnder), {{"firmwares", NameFirmwares(refused)}});
    }
    // BIOS-only kernels are mentioned only when the default entry starts under some UEFI width.
    if (!efi.kernels_bios_only.empty() && (starts.uefi64 || starts.uefi32)) {
        notes += FormatText(Tr(texts::kOthersBiosOnly),
                            {{"kernels", JoinedNames(efi.kernels_bios_only)}});
    }
    return FormatText(Tr(texts::kBootsUnder), {{"firmwares", names}, {"notes", notes}});
}

std::string DescribeForeignEfiBoot(const fat::FatVolume& volume, const EfiBoot& efi) {
    // Nothing is said with no EFI plan or an unreadable folder.
    if (efi.entries.empty()) return {};
    const auto listed = volume.List(kEfiBootFolder);
    if (!listed) return {};
    std::vector<std::string> foreign;
    std::vector<std::string> replaced;
    for (const fat::FatEntry& found : *listed) {
        const std::string key = DrivePathKey(InBootFolder(found.name));
        const auto ours =
            std::find_if(efi.entries.begin(), efi.entries.end(),
                         [&](const DriveEntry& e) { return DrivePathKey(e.drive_path) == key; });
        // Any name the plan does not write is foreign.
        if (ours == efi.entries.end()) {
            foreign.push_back(found.name);
            continue;
        }
        // Planned files, not folders, that already exist will be replaced; they are named in the
        // message.
        if (!ours->folder) replaced.push_back(found.name);
        // Only the loaders tell whose folder it is: the rest of an earlier
        // run (its configuration, its module folders) is this tool's own.
        if (!ours->drive_path.ends_with(".EFI")) continue;
        // A folder, or a different size, where a loader is planned is foreign without reading it.
        if (found.folder || ours->size != found.size) {
            foreign.push_back(found.name);
            continue;
        }
        std::string bytes;
        const auto read = volume.ReadFile(found, [&](std::span<const std::uint8_t> piece) {
            bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        });
        // A failed read, or bytes that differ from the host source, marks the file as foreign.
        if (!read || ReadHostFile(fs::path(ours->source_tail)) != bytes)
            foreign.push_back(found.name);
    }
    // Files being replaced, with nothing foreign, raise no warning.
    if (foreign.empty()) return {};
    return FormatText(Tr(texts::kEfiForeignLoader),
                      {{"files", JoinedNames(foreign)}, {"replaced", JoinedNames(replaced)}});
}

}  // namespace brinlo::linux_port
