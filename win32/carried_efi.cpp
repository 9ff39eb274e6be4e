/*
 * Collects the UEFI files from the program's EFIFILE resources: the loader and core by fixed
 * names, then one module for each non-empty line of the EFI_MODULES list, read from EFI_MODULE_0,
 * EFI_MODULE_1 and so on in list order. Names are lowercased both when stored and when looked up,
 * so lookups ignore ASCII case.
 */
#include "win32/carried_efi.h"

#include <algorithm>
#include <cctype>

#include "win32/extract_resource_file.h"
#include "win32/module_resource.h"

namespace brinlo::win32 {
namespace {

constexpr const char* kType = "EFIFILE";

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

const std::string_view* CarriedEfi::Module(std::string_view name) const {
    const std::string key = Lower(name);
    for (const auto& [module, bytes] : modules) {
        if (module == key) return &bytes;
    }
    return nullptr;
}

std::expected<std::optional<CarriedEfi>, std::string> FindCarriedEfi() {
    // Only EFI_LOADER's presence decides whether a loader is carried; once it is, a missing core,
    // list or module is an error.
    if (!HasResource(kType, "EFI_LOADER")) return std::optional<CarriedEfi>{};
    CarriedEfi efi;
    const auto loader = ModuleResource(kType, "EFI_LOADER");
    if (!loader) return std::unexpected(loader.error());
    const auto core = ModuleResource(kType, "EFI_CORE");
    if (!core) return std::unexpected(core.error());
    const auto names = ModuleResource(kType, "EFI_MODULES");
    if (!names) return std::unexpected(names.error());
    efi.loader = *loader;
    efi.core = *core;
    std::size_t index = 0;
    std::string_view rest = *names;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string name = Lower(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // Blank lines take no index, so "a\n\nb" reads a from EFI_MODULE_0 and b from
        // EFI_MODULE_1.
        if (name.empty()) continue;
        const std::string resource = "EFI_MODULE_" + std::to_string(index++);
        const auto bytes = ModuleResource(kType, resource.c_str());
        if (!bytes) return std::unexpected(bytes.error());
        efi.modules.emplace_back(name, *bytes);
    }
    return std::optional<CarriedEfi>{std::move(efi)};
}

}  // namespace brinlo::win32
