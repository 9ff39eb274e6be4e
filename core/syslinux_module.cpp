#include "core/syslinux_module.h"

#include <array>
#include <optional>

namespace brinlo {
namespace {

constexpr std::size_t kElfHeaderSize = 52;
constexpr std::size_t kProgramHeaderSize = 32;
constexpr std::size_t kDynamicEntrySize = 8;

constexpr std::uint32_t kPtLoad = 1;
constexpr std::uint32_t kPtDynamic = 2;
constexpr std::uint32_t kDtNull = 0;
constexpr std::uint32_t kDtNeeded = 1;
constexpr std::uint32_t kDtStrtab = 5;
constexpr std::uint32_t kDtStrsz = 10;

// Reads little-endian fields; every read states its bounds, and a read
// outside the bytes gives nothing.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }

    bool Covers(std::uint64_t offset, std::uint64_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }

    std::optional<std::uint32_t> U16(std::uint64_t offset) const { return Read(offset, 2); }
    std::optional<std::uint32_t> U32(std::uint64_t offset) const { return Read(offset, 4); }

    std::uint8_t At(std::size_t offset) const { return bytes_[offset]; }

private:
    std::optional<std::uint32_t> Read(std::uint64_t offset, unsigned width) const {
        if (!Covers(offset, width)) return std::nullopt;
        std::uint32_t value = 0;
        for (unsigned i = width; i > 0; --i) {
            value = (value << 8) | bytes_[static_cast<std::size_t>(offset) + i - 1];
        }
        return value;
    }

    std::span<const std::uint8_t> bytes_;
};

bool HasElf32I386Header(const ByteReader& in) {
    if (!in.Covers(0, kElfHeaderSize)) return false;
    constexpr std::array<std::uint8_t, 6> kIdent{0x7f, 'E', 'L', 'F', 1 /* ELFCLASS32 */,
                                                 1 /* ELFDATA2LSB */};
    for (std::size_t i = 0; i < kIdent.size(); ++i) {
        if (in.At(i) != kIdent[i]) return false;
    }
    constexpr std::uint32_t kEtDyn = 3;
    constexpr std::uint32_t kEm386 = 3;
    return in.U16(16) == kEtDyn && in.U16(18) == kEm386;
}

struct Segment {
    std::uint32_t type;
    std::uint32_t offset;
    std::uint32_t vaddr;
    std::uint32_t filesz;
};

std::expected<std::vector<Segment>, std::string> ProgramHeaders(const ByteReader& in) {
    const auto phoff = in.U32(28);
    const auto phentsize = in.U16(42);
    const auto phnum = in.U16(44);
    if (!phoff || !phentsize || !phnum) return std::unexpected("ELF header is truncated");
    if (*phnum == 0) return std::vector<Segment>{};
    if (*phentsize < kProgramHeaderSize) {
        return std::unexpected("program header entries are too small");
    }
    if (!in.Covers(*phoff, std::uint64_t{*phentsize} * *phnum)) {
        return std::unexpected("program headers lie beyond the end of the file");
    }
    std::vector<Segment> segments;
    for (std::uint32_t i = 0; i < *phnum; ++i) {
        const std::uint64_t at = *phoff + std::uint64_t{i} * *phentsize;
        segments.push_back({*in.U32(at), *in.U32(at + 4), *in.U32(at + 8), *in.U32(at + 16)});
    }
    return segments;
}

// Where the loaded image's address `vaddr` comes from in the file, with the
// number of bytes the same segment still holds from there.
std::optional<std::pair<std::uint64_t, std::uint64_t>> FileRange(
    const std::vector<Segment>& segments, std::uint32_t vaddr) {
    for (const Segment& s : segments) {
        if (s.type != kPtLoad || vaddr < s.vaddr) continue;
        const std::uint64_t into = vaddr - s.vaddr;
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
    if (!HasElf32I386Header(in)) return std::unexpected("not a 32-bit i386 ELF module");
    const auto segments = ProgramHeaders(in);
    if (!segments) return std::unexpected(segments.error());

    const Segment* dynamic = nullptr;
    for (const Segment& s : *segments) {
        if (s.type == kPtDynamic) dynamic = &s;
    }
    // Without a dynamic segment nothing is linked in.
    if (dynamic == nullptr) return std::vector<std::string>{};
    if (!in.Covers(dynamic->offset, dynamic->filesz)) {
        return std::unexpected("dynamic section lies beyond the end of the file");
    }

    std::vector<std::uint32_t> needed;
    std::optional<std::uint32_t> strtab;
    std::optional<std::uint32_t> strsz;
    bool terminated = false;
    for (std::uint64_t at = dynamic->offset;
         at + kDynamicEntrySize <= std::uint64_t{dynamic->offset} + dynamic->filesz;
         at += kDynamicEntrySize) {
        const std::uint32_t tag = *in.U32(at);
        const std::uint32_t value = *in.U32(at + 4);
        if (tag == kDtNull) {
            terminated = true;
            break;
        }
        if (tag == kDtNeeded) needed.push_back(value);
        if (tag == kDtStrtab) strtab = value;
        if (tag == kDtStrsz) strsz = value;
    }
    if (!terminated) return std::unexpected("dynamic section has no terminating entry");
    if (needed.empty()) return std::vector<std::string>{};
    if (!strtab || !strsz) return std::unexpected("dynamic section names no string table");

    const auto range = FileRange(*segments, *strtab);
    if (!range) return std::unexpected("string table is not in a loaded segment");
    if (*strsz > range->second || !in.Covers(range->first, *strsz)) {
        return std::unexpected("string table lies beyond the end of the file");
    }

    std::vector<std::string> names;
    for (const std::uint32_t offset : needed) {
        if (offset >= *strsz) return std::unexpected("library name lies outside the string table");
        std::string name;
        std::uint32_t i = offset;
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
