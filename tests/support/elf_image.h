// Small ELF32 i386 shared objects laid out like SYSLINUX 6 modules: one
// PT_LOAD over the whole file, a PT_DYNAMIC, a string table of DT_NEEDED
// names. The offsets are kept so tests can damage exactly one field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brinlo::test {

struct ElfImage {
    std::string bytes;
    std::size_t program_headers = 52;
    std::size_t dynamic_offset = 0;  // first Elf32_Dyn
    std::size_t strtab_offset = 0;   // also its address: the load starts at 0
    std::size_t strtab_size = 0;
};

inline void Put16(std::string& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
}

inline void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, value & 0xffff);
    Put16(bytes, at + 2, value >> 16);
}

inline ElfImage MakeElfModule(const std::vector<std::string>& needed) {
    ElfImage image;
    std::string strtab(1, '\0');
    std::vector<std::uint32_t> name_offsets;
    for (const std::string& name : needed) {
        name_offsets.push_back(static_cast<std::uint32_t>(strtab.size()));
        strtab += name;
        strtab += '\0';
    }
    image.strtab_offset = 52 + 2 * 32;
    image.strtab_size = strtab.size();
    image.dynamic_offset = (image.strtab_offset + strtab.size() + 3) / 4 * 4;
    const std::size_t dynamic_entries = needed.size() + 3;  // + STRTAB, STRSZ, NULL
    const std::size_t total = image.dynamic_offset + dynamic_entries * 8;

    std::string& b = image.bytes;
    b.assign(total, '\0');
    b.replace(0, 7, std::string{'\x7f', 'E', 'L', 'F', 1, 1, 1});
    Put16(b, 16, 3);   // ET_DYN
    Put16(b, 18, 3);   // EM_386
    Put32(b, 20, 1);   // EV_CURRENT
    Put32(b, 28, 52);  // e_phoff
    Put16(b, 40, 52);  // e_ehsize
    Put16(b, 42, 32);  // e_phentsize
    Put16(b, 44, 2);   // e_phnum

    const auto program_header = [&](std::size_t at, std::uint32_t type, std::size_t offset,
                                    std::size_t size) {
        Put32(b, at, type);
        Put32(b, at + 4, static_cast<std::uint32_t>(offset));
        Put32(b, at + 8, static_cast<std::uint32_t>(offset));
        Put32(b, at + 12, static_cast<std::uint32_t>(offset));
        Put32(b, at + 16, static_cast<std::uint32_t>(size));
        Put32(b, at + 20, static_cast<std::uint32_t>(size));
    };
    program_header(52, 1, 0, total);                                            // PT_LOAD
    program_header(84, 2, image.dynamic_offset, total - image.dynamic_offset);  // PT_DYNAMIC

    b.replace(image.strtab_offset, strtab.size(), strtab);
    std::size_t at = image.dynamic_offset;
    const auto dynamic = [&](std::uint32_t tag, std::uint32_t value) {
        Put32(b, at, tag);
        Put32(b, at + 4, value);
        at += 8;
    };
    for (const std::uint32_t offset : name_offsets) dynamic(1, offset);  // DT_NEEDED
    dynamic(5, static_cast<std::uint32_t>(image.strtab_offset));         // DT_STRTAB
    dynamic(10, static_cast<std::uint32_t>(image.strtab_size));          // DT_STRSZ
    dynamic(0, 0);                                                       // DT_NULL
    return image;
}

// The start of a COM32R module: "mov eax,0x21cd4cfe", then some code.
inline std::string MakeCom32Module() {
    return std::string{'\xb8', '\xfe', '\x4c', '\xcd', '\x21', '\xfc', '\xe8', '\x00'};
}

}  // namespace brinlo::test
