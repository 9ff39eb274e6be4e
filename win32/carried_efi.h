// The 64-bit UEFI loader a build may carry (cmake/SyslinuxEfiPayload.cmake):
// syslinux.efi, its ldlinux.e64 and the EFI builds of the menus with their
// libraries, as views of the program's own resources.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brinlo::win32 {

struct CarriedEfi {
    std::string_view loader;  // goes to \EFI\BOOT\BOOTX64.EFI
    std::string_view core;    // ldlinux.e64, beside it
    // Module file name ("menu.c32") and its bytes.
    std::vector<std::pair<std::string, std::string_view>> modules;

    const std::string_view* Module(std::string_view name) const;
};

// Nothing when the build carries no UEFI loader; an error when it carries
// one only in part.
std::expected<std::optional<CarriedEfi>, std::string> FindCarriedEfi();

}  // namespace brinlo::win32
