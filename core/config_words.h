// The words of a SYSLINUX configuration line as the loader splits them,
// shared by the reader that follows the boot chain and the writer of the
// EFI loader's copy.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brinlo::config_words {

// Word ends as in the loader: control characters, space and DEL.
inline bool IsBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' || u == 0x7f;
}

inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

inline std::string_view SkipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return text.substr(i);
}

inline std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The text after `keyword` when `text` starts with it, in any case, as a
// whole word; nothing otherwise.
inline std::optional<std::string_view> After(std::string_view text, std::string_view keyword) {
    if (text.size() < keyword.size()) return std::nullopt;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        if (Lower(text[i]) != keyword[i]) return std::nullopt;
    }
    const std::string_view rest = text.substr(keyword.size());
    if (!rest.empty() && !IsBlank(rest.front())) return std::nullopt;
    return rest;
}

// The first word of `text` (after blanks) and what follows it, both
// without surrounding blanks.
inline std::pair<std::string, std::string> SplitWord(std::string_view text) {
    text = SkipBlanks(text);
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    return {std::string(text.substr(0, end)), std::string(TrimEnd(SkipBlanks(text.substr(end))))};
}

inline std::string FirstWord(std::string_view text) { return SplitWord(text).first; }

// Splits a value on `separator`, dropping blanks around the pieces and
// the pieces left empty.
inline void AppendPieces(std::string_view value, char separator, std::vector<std::string>& out) {
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(separator, start);
        if (end == std::string_view::npos) end = value.size();
        const std::string_view piece = TrimEnd(SkipBlanks(value.substr(start, end - start)));
        if (!piece.empty()) out.emplace_back(piece);
        start = end + 1;
    }
}

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // The loader cuts a line at its first carriage return.
        if (const std::size_t cr = line.find('\r'); cr != std::string::npos) line.resize(cr);
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace brinlo::config_words
