#include "linux/boot/menu_modules.h"

#include <optional>

#include "core/drive_path.h"
#include "core/host_file.h"
#include "core/little_endian.h"
#include "core/syslinux_module.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "linux/boot/menu_module_texts.h"
#include "linux/boot/module_set.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {
namespace fs = std::filesystem;
namespace {

std::string Missing(const fs::path& path) {
    return FormatText(Tr(texts::kModulesMissing), {{"path", path.string()}});
}

std::string_view WhatTheTreeHas(const std::optional<std::string>& bytes) {
    if (!bytes) return Tr(texts::kMenuWasMissing);
    switch (ClassifyModule(AsBytes(*bytes))) {
        case ModuleFormat::kEmpty:
            return Tr(texts::kMenuWasEmpty);
        case ModuleFormat::kCom32:
            return Tr(texts::kMenuWasCom32);
        case ModuleFormat::kElf:
            return Tr(texts::kMenuWasOtherElf);
        case ModuleFormat::kUnknown:
            break;
    }
    return Tr(texts::kMenuWasUnknown);
}

}  // namespace

namespace {

// The module of the installer's set with exactly these bytes, if any.
std::optional<fs::path> IdenticalModule(const std::string& bytes, const fs::path& modules_dir) {
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(modules_dir, ec)) {
        std::error_code size_ec;
        if (!item.is_regular_file(size_ec) || item.file_size(size_ec) != bytes.size()) continue;
        if (ReadHostFile(item.path()) == bytes) return item.path();
    }
    return std::nullopt;
}

}  // namespace

std::expected<MenuModules, std::string> PlanMenuModules(const BootChainReport& report,
                                                        const DriveReader& read,
                                                        const fs::path& modules_dir) {
    if (report.menu_name.empty()) return MenuModules{};
    std::string written = report.menu_name;
    if (!HasExtension(written, ".c32")) written += ".c32";
    const std::string name = fs::path(written).filename().string();
    const std::optional<std::string> tree_bytes =
        report.menu_drive_path.empty() ? std::nullopt : read(report.menu_drive_path);
    // A module of the installer's own set, under whatever name, runs.
    const std::optional<fs::path> identical =
        tree_bytes ? IdenticalModule(*tree_bytes, modules_dir) : std::nullopt;
    const bool same = identical.has_value();
    MenuModules modules;
    if (same && identical->filename() != name) modules.same_as = identical->filename().string();
    if (same && report.missing_libraries.empty()) return modules;
    const fs::path own = same ? *identical : modules_dir / name;
    const auto own_bytes = ReadHostFile(own);
    // A module the installer does not carry cannot be swapped; the warnings
    // before the question say what is missing.
    if (!own_bytes) return MenuModules{};

    // ldlinux.c32 comes with the installer.
    const auto libraries = LibrariesInSet(own, modules_dir);
    if (!libraries) return std::unexpected(Missing(libraries.error()));

    std::vector<std::string> put;
    const auto add = [&](const std::string& drive_path, const fs::path& source,
                         std::uint64_t size) {
        const DriveEntry entry = MakeDriveEntry(drive_path, source, false, size);
        const bool root = DriveFolder(drive_path) == "/";
        (root ? modules.root_files : modules.elsewhere).push_back(entry);
        put.push_back(root ? drive_path.substr(1) : drive_path);
    };
    if (!same) {
        // Where the loader looks first for the name as written.
        const std::string where =
            report.menu_candidates.empty() ? "/" + name : report.menu_candidates.front();
        add(where, own, own_bytes->size());
    }
    // Beside an unchanged menu, only what the loader would not find; beside
    // the installer's own, its whole set, as the tree's may be another's.
    // Libraries are looked for in the loader's folder first.
    for (const std::string& library : *libraries) {
        const bool missing =
            std::find(report.missing_libraries.begin(), report.missing_libraries.end(), library) !=
            report.missing_libraries.end();
        if (same && !missing) continue;
        const fs::path path = modules_dir / library;
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        if (ec) return std::unexpected(Missing(path));
        add(ResolveDrivePath(report.working_directory, library), path, size);
    }
    const std::string where =
        report.menu_drive_path.empty() ? report.menu_name : report.menu_drive_path;
    const bool in_root = modules.elsewhere.empty();
    modules.note = same ? FormatText(Tr(in_root ? texts::kLibrariesPut : texts::kLibrariesPlaced),
                                     {{"file", where}, {"libraries", JoinedNames(put)}})
                        : FormatText(Tr(in_root ? texts::kMenuReplaced : texts::kMenuPlaced),
                                     {{"file", where},
                                      {"found", WhatTheTreeHas(tree_bytes)},
                                      {"modules", JoinedNames(put)}});
    return modules;
}

}  // namespace brinlo::linux_port
