// What kind of SYSLINUX module a file is, judged from its bytes alone.
// Loader and modules must be of one generation: SYSLINUX 3.x/4.x run flat
// COM32 binaries, 5.x/6.x run ELF shared objects and nothing else.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace brinlo {

enum class ModuleFormat {
    kEmpty,    // zero bytes: a copy that went wrong
    kElf,      // 5.x/6.x: a 32-bit little-endian i386 ELF shared object
    kCom32,    // 3.x/4.x: a flat COM32R (or older COM32) binary
    kUnknown,  // anything else
};

// COM32 binaries start with "mov eax,0x21cd4cfe" (B8 FE 4C CD 21), the
// COM32R magic that the 4.x loader checks before running one; the older
// fixed-address COM32 of early 3.x used 0x21cd4cff (B8 FF 4C CD 21). Run as
// 16-bit code the same bytes are "mov ax,0x4cfX; int 21h", a DOS exit.
// An ELF module needs the whole 52-byte header with class ELFCLASS32, data
// ELFDATA2LSB, type ET_DYN and machine EM_386.
ModuleFormat ClassifyModule(std::span<const std::uint8_t> bytes);

// The DT_NEEDED names of an ELF module in the order they are written (the
// i386 ones of the BIOS and efi32 loaders, the x86-64 ones of efi64),
// found the way the module loader finds them: the PT_DYNAMIC segment, its
// DT_STRTAB address mapped through the PT_LOAD segments. Every offset is
// checked against the bytes given; anything truncated or inconsistent
// gives a short English reason instead.
std::expected<std::vector<std::string>, std::string> ElfNeededLibraries(
    std::span<const std::uint8_t> bytes);

}  // namespace brinlo
