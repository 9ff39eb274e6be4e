/*
 * Reads SYSLINUX modules as raw bytes: it tells ELF modules from COM32 ones and lists the
 * libraries an ELF module's dynamic section names. Every field goes through ByteReader, whose
 * reads give nothing outside the bytes. ElfShape supplies the 32- or 64-bit offsets, so one code
 * path serves both classes. Listing goes from the ELF header to the program headers, the dynamic
 * segment, and then the string table found through the loaded segments. Each step that fails gives
 * a short English reason.
 */
#include "core/syslinux_module.h"

#include <array>
#include <optional>

namespace brinlo {
namespace {

constexpr std::uint64_t kPtLoad = 1;
constexpr std::uint64_t kPtDynamic = 2;
constexpr std::uint64_t kDtNull = 0;
constexpr std::uint64_t kDtNeeded = 1;
constexpr std::uint64_t kDtStrtab = 5;
constexpr std::uint64_t kDtStrsz = 10;

// Reads little-endian fields; every read states its bounds, and a read
// outside the bytes gives nothing.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }

    // Checks the offset first and then subtracts, so offset + length is never computed and cannot
    // overflow; a zero length at the very end is covered.
    bool Covers(std::uint64_t offset, std::uint64_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }

    std::optional<std::uint64_t> U16(std::uint64_t offset) const { return Read(offset, 2); }
    std::optional<std::uint64_t> U32(std::uint64_t offset) const { return Read(offset, 4); }
    std::optional<std::uint64_t> U64(std::uint64_t offset) const { return Read(offset, 8); }
    // A field as wide as the class makes addresses: 4 or 8 bytes.
    std::optional<std::uint64_t> Word(std::uint64_t offset, bool wide) const {
        return wide ? U64(offset) : U32(offset);
    }

    std::uint8_t At(std::size_t offset) const { return bytes_[offset]; }

private:
    std::optional<std::uint64_t> Read(std::uint64_t offset, unsigned width) const {
        if (!Covers(offset, width)) return std::nullopt;
        std::uint64_t value = 0;
        // Assembles from the highest byte down, so bytes 01 02 at the offset read as 0x0201.
        for (unsigned i = width; i > 0; --i) {
            value = (value << 8) | bytes_[static_cast<std::size_t>(offset) + i - 1];
        }
        return value;
    }

    std::span<const std::uint8_t> bytes_;
};

// Where the fields of an ELF file lie: the 32-bit i386 modules of the BIOS
// and efi32 loaders and the x86-64 ones of the efi64 loader differ only in
// widths and offsets.
struct ElfShape {
    // The defaults are the 32-bit layout: a 52-byte header, e_phoff at 28, e_phentsize at 42 with
    // e_phnum right after, 32-byte program headers and 8-byte dynamic entries.
    bool wide = false;
    std::size_t header_size = 52;
    std::size_t phoff = 28;
    std::size_t phentsize = 42;
    std::size_t program_header_size = 32;
    std::size_t dynamic_entry_size = 8;
};

constexpr ElfShape kElf32{};
// The same fields for ELFCLASS64, in declaration order.
constexpr ElfShape kElf64{true, 64, 32, 54, 56, 16};

// The shape of an ELF shared object for `machine` of class `elf_class`;
// nothing when the bytes are something else.
std::optional<ElfShape> ElfSharedObject(const ByteReader& in, std::uint8_t elf_class,
                                        std::uint64_t machine) {
    // Callers pass only 1 or 2, and the ident check below requires byte 4 to match it.
    const ElfShape shape = elf_class == 2 ? kElf64 : kElf32;
    // The whole header is covered before any field is read, so the U16 reads below always have
    // bytes.
    if (!in.Covers(0, shape.header_size)) return std::nullopt;
    const std::array<std::uint8_t, 6> ident{0x7f, 'E', 'L', 'F', elf_class, 1 /* ELFDATA2LSB */};
    for (std::size_t i = 0; i < ident.size(); ++i) {
        if (in.At(i) != ident[i]) return std::nullopt;
    }
    constexpr std::uint64_t kEtDyn = 3;
    if (in.U16(16) != kEtDyn || in.U16(18) != machine) return std::nullopt;
    return shape;
}

constexpr std::uint64_t kEm386 = 3;
constexpr std::uint64_t kEmX8664 = 62;

// Admits only 32-bit i386 objects, while AnyModuleShape also accepts x86-64.
bool HasElf32I386Header(const ByteReader& in) { return ElfSharedObject(in, 1, kEm386).has_value(); }

std::optional<ElfShape> AnyModuleShape(const ByteReader& in) {
    // i386 is tried first; a file can match at most one, as the class byte differs.
    if (auto shape = ElfSharedObject(in, 1, kEm386)) return shape;
    return ElfSharedObject(in, 2, kEmX8664);
}

struct Segment {
    std::uint64_t type;
    std::uint64_t offset;
    std::uint64_t vaddr;
    std::uint64_t filesz;
};

std::expected<std::vector<Segment>, std::string> ProgramHeaders(const ByteReader& in,
                                                                const ElfShape& shape) {
    const auto phoff = in.Word(shape.phoff, shape.wide);
    const auto phentsize = in.U16(shape.phentsize);
    const auto phnum = in.U16(shape.phentsize + 2);
    if (!phoff || !phentsize || !phnum) return std::unexpected("ELF header is truncated");
    // With no entries there are no segments, and the offset is not checked.
    if (*phnum == 0) return std::vector<Segment>{};
    if (*phentsize < shape.program_header_size) {
        return std::unexpected("program header entries are too small");
    }
    // Both factors are 16-bit, so the product fits. Covering the whole table once means every
    // dereference in the loop below holds a value.
    if (!in.Covers(*phoff, *phentsize * *phnum)) {
        return std::unexpected("program headers lie beyond the end of the file");
    }
    std::vector<Segment> segments;
    for (std::uint64_t i = 0; i < *phnum; ++i) {
        const std::uint64_t at = *phoff + i * *phentsize;
        // p_flags moves behind p_type in the 64-bit layout.
        if (shape.wide) {
            // 64-bit p_type, p_offset, p_vaddr and p_filesz sit at 0, 8, 16 and 32.
            segments.push_back({*in.U32(at), *in.U64(at + 8), *in.U64(at + 16), *in.U64(at + 32)});
        } else {
            // 32-bit p_type, p_offset, p_vaddr and p_filesz sit at 0, 4, 8 and 16.
            segments.push_back({*in.U32(at), *in.U32(at + 4), *in.U32(at + 8), *in.U32(at + 16)});
        }
    }
    return segments;
}

// Where the loaded image's address `vaddr` comes from in the file, with the
// number of bytes the same segment still holds from there.
std::optional<std::pair<std::uint64_t, std::uint64_t>> FileRange(
    const std::vector<Segment>& segments, std::uint64_t vaddr) {
    for (const Segment& s : segments) {
        // Only PT_LOAD segments map file bytes; the first one that holds vaddr wins.
        if (s.type != kPtLoad || vaddr < s.vaddr) continue;
        // Skips segments whose end would overflow, so offset + into below cannot wrap.
        if (s.offset > UINT64_MAX - s.filesz) continue;
        const std::uint64_t into = vaddr - s.vaddr;
        // Example: a segment at vaddr 0x1000, offset 0x200, filesz 0x300 maps vaddr 0x1100 to file
        // offset 0x300 with 0x200 bytes left. Addresses past filesz match nothing.
        if (into < s.filesz) return std::pair{s.offset + into, s.filesz - into};
    }
    return std::nullopt;
}

}  // namespace

ModuleFormat ClassifyModule(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return ModuleFormat::kEmpty;
    const ByteReader in(bytes);
    if (HasElf32I386Header(in)) return ModuleFormat::kElf;
    if (bytes.size() >= 5 && bytes[0] == 0xb8 && (bytes[1] == 0xfe || bytes[1] == 0xff) &&
        bytes[2] == 0x4c && bytes[3] == 0xcd && bytes[4] == 0x21) {
        return ModuleFormat::kCom32;
    }
    return ModuleFormat::kUnknown;
}

std::expected<std::vector<std::string>, std::string> ElfNeededLibraries(
    std::span<const std::uint8_t> bytes) {
    const ByteReader in(bytes);
    const std::optional<ElfShape> shape = AnyModuleShape(in);
    if (!shape) return std::unexpected("not an i386 or x86-64 ELF module");
    const auto segments = ProgramHeaders(in, *shape);
    if (!segments) return std::unexpected(segments.error());

    const Segment* dynamic = nullptr;
    for (const Segment& s : *segments) {
        // If there are several PT_DYNAMIC segments, the last one is read.
        if (s.type == kPtDynamic) dynamic = &s;
    }
    // Without a dynamic segment nothing is linked in.
    if (dynamic == nullptr) return std::vector<std::string>{};
    // Once this range is covered, every entry the loop reads lies in the file, so each Word below
    // holds a value.
    if (!in.Covers(dynamic->offset, dynamic->filesz)) {
        return std::unexpected("dynamic section lies beyond the end of the file");
    }

    std::vector<std::uint64_t> needed;
    std::optional<std::uint64_t> strtab;
    std::optional<std::uint64_t> strsz;
    bool terminated = false;
    const std::size_t entry = shape->dynamic_entry_size;
    // An entry that does not fit whole within filesz is not read, and reading stops at DT_NULL.
    for (std::uint64_t at = dynamic->offset; at + entry <= dynamic->offset + dynamic->filesz;
         at += entry) {
        const std::uint64_t tag = *in.Word(at, shape->wide);
        // d_val follows d_tag at half the entry size: offset 4 in 32-bit files, 8 in 64-bit ones.
        const std::uint64_t value = *in.Word(at + entry / 2, shape->wide);
        if (tag == kDtNull) {
            terminated = true;
            break;
        }
        if (tag == kDtNeeded) needed.push_back(value);
        if (tag == kDtStrtab) strtab = value;
        if (tag == kDtStrsz) strsz = value;
    }
    if (!terminated) return std::unexpected("dynamic section has no terminating entry");
    // With no DT_NEEDED the string table is never consulted, so its absence is no error.
    if (needed.empty()) return std::vector<std::string>{};
    if (!strtab || !strsz) return std::unexpected("dynamic section names no string table");

    // DT_STRTAB holds a load address, not a file offset, so it is mapped through the PT_LOAD
    // segments.
    const auto range = FileRange(*segments, *strtab);
    if (!range) return std::unexpected("string table is not in a loaded segment");
    // The table must fit both within its segment's file bytes and within the file.
    if (*strsz > range->second || !in.Covers(range->first, *strsz)) {
        return std::unexpected("string table lies beyond the end of the file");
    }

    std::vector<std::string> names;
    for (const std::uint64_t offset : needed) {
        // Each name must end in a zero byte before strsz; a name that runs to the table's end is
        // rejected rather than cut short.
        if (offset >= *strsz) return std::unexpected("library name lies outside the string table");
        std::string name;
        std::uint64_t i = offset;
        for (; i < *strsz; ++i) {
            const auto c = bytes[static_cast<std::size_t>(range->first + i)];
            if (c == 0) break;
            name += static_cast<char>(c);
        }
        if (i == *strsz) return std::unexpected("library name is not terminated");
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace brinlo
