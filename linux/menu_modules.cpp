/*
 * Tells ELF modules from older flat ones by their first four bytes, and names the menu's
 * replacement files inside a modules folder.
 */
#include "linux/menu_modules.h"

#include <array>
#include <fstream>

namespace brinlo::linux_port {

bool IsElfModule(const std::filesystem::path& module) {
    std::ifstream in(module, std::ios::binary);
    std::array<char, 4> magic{};
    in.read(magic.data(), magic.size());
    // A missing or shorter file reads fewer than four bytes and so counts as not ELF.
    return in.gcount() == 4 && magic == std::array<char, 4>{'\x7f', 'E', 'L', 'F'};
}

std::vector<std::filesystem::path> ReplacementMenuModules(
    const std::filesystem::path& modules_dir) {
    return {modules_dir / "menu.c32", modules_dir / "libutil.c32", modules_dir / "libcom32.c32"};
}

}  // namespace brinlo::linux_port
