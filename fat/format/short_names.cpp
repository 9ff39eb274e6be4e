#include "fat/format/short_names.h"

#include <cstdint>
#include <functional>

namespace brinlo::fat {
namespace {

constexpr std::size_t kBaseChars = 8;
constexpr std::size_t kExtChars = 3;

bool IsShortChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

ShortName Pack(std::string_view base, std::string_view ext) {
    ShortName out;
    out.fill(' ');
    base.copy(out.data(), kBaseChars);
    ext.copy(out.data() + kBaseChars, kExtChars);
    return out;
}

struct Basis {
    std::string base;
    std::string ext;
};

// Upper case, one '_' for each character a short name cannot hold, spaces
// and leading dots dropped; the extension is what follows the last dot, and
// the dots before it go, as Windows does it.
Basis MakeBasis(std::string_view name) {
    std::string converted;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = AsciiUpper(name[i]);
        if (static_cast<unsigned char>(c) >= 0x80) {
            while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80)
                ++i;
            converted += '_';
        } else if (c != ' ') {
            converted += c == '.' || IsShortChar(c) ? c : '_';
        }
    }
    converted.erase(0, converted.find_first_not_of('.'));
    Basis basis;
    const std::size_t dot = converted.rfind('.');
    if (dot != std::string::npos) {
        basis.ext = converted.substr(dot + 1, kExtChars);
        converted.resize(dot);
    }
    for (const char c : converted) {
        if (c != '.' && basis.base.size() < kBaseChars) basis.base += c;
    }
    if (basis.base.empty()) basis.base.push_back('_');
    return basis;
}

std::uint32_t NameHash(std::string_view name, std::uint32_t round) {
    std::uint32_t h = 2166136261u ^ (round * 0x9E3779B9u);
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return (h >> 16) ^ (h & 0xFFFFu);
}

std::string Hex4(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return out;
}

// The short names a folder holds, in one open-addressed table sized for
// them all at the start: a claim costs no allocation. No short name is
// eleven zero bytes, which mark a free slot.
class UsedNames {
public:
    explicit UsedNames(std::size_t most) {
        std::size_t size = 16;
        while (size < most * 2) size *= 2;
        used_.assign(size, ShortName{});
    }

    bool Claim(const ShortName& name) {
        const std::size_t mask = used_.size() - 1;
        std::size_t slot =
            std::hash<std::string_view>{}(std::string_view(name.data(), name.size())) & mask;
        for (; used_[slot] != ShortName{}; slot = (slot + 1) & mask) {
            if (used_[slot] == name) return false;
        }
        used_[slot] = name;
        return true;
    }

    // "ABCDEF~1.TXT" up to "~4", then "AB1F2C~1.TXT" forms from a hash of
    // the long name: a few set look-ups each, never a walk over all the
    // numbers an earlier name took.
    ShortName Generate(std::string_view long_name) {
        const Basis basis = MakeBasis(long_name);
        for (int n = 1; n <= 4; ++n) {
            if (auto name = WithTail(basis, "", n)) return *name;
        }
        const std::string prefix = basis.base.substr(0, 2);
        for (std::uint32_t round = 0; round < 16; ++round) {
            const std::string hashed = prefix + Hex4(NameHash(long_name, round));
            for (int n = 1; n <= 9; ++n) {
                if (auto name = WithTail(basis, hashed, n)) return *name;
            }
        }
        // Only when many rounds collided: these forms outnumber the entries
        // a folder can hold, so one is free.
        for (std::uint32_t h = 0; h <= 0xFFFFu; ++h) {
            for (int n = 1; n <= 9; ++n) {
                if (auto name = WithTail(basis, prefix + Hex4(h), n)) return *name;
            }
        }
        return Pack(basis.base, basis.ext);
    }

private:
    std::optional<ShortName> WithTail(const Basis& basis, const std::string& stem, int n) {
        // n is a single digit: "~1" to "~9".
        std::string base = (stem.empty() ? basis.base : stem).substr(0, kBaseChars - 2);
        base += '~';
        base += static_cast<char>('0' + n);
        const ShortName name = Pack(base, basis.ext);
        if (!Claim(name)) return std::nullopt;
        return name;
    }

    std::vector<ShortName> used_;
};

}  // namespace

std::optional<ShortName> PlainShortName(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > kBaseChars || ext.size() > kExtChars) return std::nullopt;
    if (dot != std::string_view::npos && ext.empty()) return std::nullopt;
    for (const std::string_view piece : {base, ext}) {
        for (const char c : piece) {
            if (!IsShortChar(c)) return std::nullopt;
        }
    }
    return Pack(base, ext);
}

std::vector<ShortNameChoice> AssignShortNames(std::span<const std::string> names) {
    return AssignShortNames(names, {});
}

std::vector<ShortNameChoice> AssignShortNames(std::span<const std::string> names,
                                              std::span<const ShortName> taken) {
    const std::vector<std::string_view> views(names.begin(), names.end());
    return AssignShortNames(std::span<const std::string_view>(views), taken);
}

std::vector<ShortNameChoice> AssignShortNames(std::span<const std::string_view> names,
                                              std::span<const ShortName> taken) {
    std::vector<ShortNameChoice> out(names.size());
    std::vector<bool> done(names.size(), false);
    UsedNames used(taken.size() + names.size());
    for (const ShortName& name : taken) used.Claim(name);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (const auto plain = PlainShortName(names[i]); plain && used.Claim(*plain)) {
            out[i] = {*plain, false};
            done[i] = true;
        }
    }
    // "readme.txt" is stored as README.TXT with its long name beside it.
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Longer than "BASENAME.EXT": no case makes it a plain one.
        if (done[i] || names[i].size() > kBaseChars + 1 + kExtChars) continue;
        std::string upper(names[i]);
        for (char& c : upper) c = AsciiUpper(c);
        if (const auto plain = PlainShortName(upper); plain && used.Claim(*plain)) {
            out[i] = {*plain, true};
            done[i] = true;
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!done[i]) out[i] = {used.Generate(names[i]), true};
    }
    return out;
}

std::string ShortNameText(const ShortName& name) {
    const std::string_view all(name.data(), name.size());
    std::string text(all.substr(0, kBaseChars));
    text.erase(text.find_last_not_of(' ') + 1);
    std::string ext(all.substr(kBaseChars));
    ext.erase(ext.find_last_not_of(' ') + 1);
    if (!ext.empty()) text += "." + ext;
    return text;
}

}  // namespace brinlo::fat
