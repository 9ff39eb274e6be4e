// UTF-8 one character at a time, strict: overlong forms, surrogates and
// values past U+10FFFF are malformed, as FAT's UTF-16 names cannot hold them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brinlo {

struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 1;  // bytes taken, 1 for a malformed byte
    bool valid = false;
};

// The character starting at byte `pos` (< text.size()). A malformed
// sequence yields one invalid byte, so a caller can step over it.
Utf8Char DecodeUtf8(std::string_view text, std::size_t pos);

void AppendUtf8(std::string& out, char32_t code);

// UTF-16 units (Windows' names) as UTF-8; a lone surrogate turns into
// bytes no strict decoder accepts, so a name FAT cannot hold stays visible.
std::string Utf8OfUtf16(std::wstring_view units);

}  // namespace brinlo
