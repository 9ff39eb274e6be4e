/*
 * Fills placeholders and escapes text for display. FormatText scans the pattern for brace pairs,
 * looks each name up among the fields, and sends the values of name-like fields through
 * PrintablePath. PrintablePath decodes one UTF-8 character at a time and hex-escapes whatever is
 * invalid or a control character. PrintableLines applies it line by line, so the newlines are the
 * only control characters that get through.
 */
#include "core/text_format.h"

#include <algorithm>
#include <array>

#include "core/utf8.h"

namespace brinlo {
namespace {

// The fields whose values name a file, a folder, a volume, a program or a
// list of them: what the source tree, the volume, the system or the user
// chose, never text of the tool's own.
constexpr std::array<std::string_view, 21> kNameFields{
    "path",    "file",  "folder",    "name",    "source",   "target",      "other",
    "label",   "drive", "config",    "menu",    "from",     "what",        "places",
    "modules", "files", "libraries", "kernels", "replaced", "mount_point", "program",
};

// A linear search over the 21 names; comparison is exact and case-sensitive.
bool NamesThings(std::string_view field) {
    return std::ranges::find(kNameFields, field) != kNameFields.end();
}

}  // namespace

std::string FormatText(std::string_view pattern, std::initializer_list<TextField> fields) {
    std::string out;
    out.reserve(pattern.size());
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const std::size_t open = pattern.find('{', pos);
        // A '{' with no '}' after it ends the scan, and the final append copies the rest verbatim.
        if (open == std::string_view::npos) break;
        const std::size_t close = pattern.find('}', open);
        if (close == std::string_view::npos) break;
        out.append(pattern, pos, open - pos);
        const std::string_view name = pattern.substr(open + 1, close - open - 1);
        const TextField* match = nullptr;
        for (const TextField& field : fields) {
            // The loop does not stop at a match, so if a field name is given twice, the last one
            // wins.
            if (field.first == name) match = &field;
        }
        if (match == nullptr) {
            // An unknown name is copied braces and all, so "{step}" without a step field stays
            // "{step}".
            out.append(pattern, open, close - open + 1);
        } else if (NamesThings(name)) {
            out.append(PrintablePath(match->second));
        } else {
            out.append(match->second);
        }
        // Scanning resumes after the '}', so braces inside a filled-in value are never taken as
        // placeholders.
        pos = close + 1;
    }
    out.append(pattern.substr(pos));
    return out;
}

std::string PrintablePath(std::string_view path) {
    std::string out;
    for (std::size_t pos = 0; pos < path.size();) {
        const Utf8Char c = DecodeUtf8(path, pos);
        if (c.valid && c.code >= 0x20 && c.code != 0x7F) {
            out.append(path.substr(pos, c.length));
        } else {
            constexpr std::string_view kHex = "0123456789ABCDEF";
            // A rejected character is always a single byte: malformed input decodes with length 1,
            // and the controls rejected here are all below 0x80. Escaping path[pos] therefore
            // covers it, so a newline becomes \x0A.
            const auto byte = static_cast<unsigned char>(path[pos]);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
        pos += c.length;
    }
    return out;
}

std::string PrintableLines(std::string_view text) {
    std::string out;
    // Using <= lets a trailing newline produce an empty last line, so "a\n" comes back as "a\n".
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        out.append(PrintablePath(text.substr(start, end - start)));
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace brinlo
