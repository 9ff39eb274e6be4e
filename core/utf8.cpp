/*
 * Strict UTF-8 decoding and encoding, and conversion from UTF-16. DecodeUtf8 picks a length from
 * the lead byte, folds in six bits from each continuation byte, and rejects overlong, surrogate or
 * out-of-range values as a one-byte invalid result. AppendUtf8 writes a code point in one to four
 * bytes by its size, and Utf8OfUtf16 pairs surrogates before handing each code point to it.
 */
#include "core/utf8.h"

namespace brinlo {
namespace {

// Continuation bytes have the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Utf8Char DecodeUtf8(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return {lead, 1, true};

    std::size_t length = 0;
    char32_t code = 0;
    char32_t lowest = 0;
    // C0 and C1 are left out because they could only encode values below 0x80, which are overlong.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        // Each length has a smallest value it may encode: E0 80 80 decodes to 0, which is below
        // 0x800, so it is rejected as overlong.
        lowest = 0x10000;
    } else {
        // The default Utf8Char is invalid with length 1.
        return {};  // stray continuation byte, C0/C1 or F5..FF
    }
    // A sequence cut off by the end of the text is rejected; since pos < size, the subtraction
    // cannot wrap.
    if (text.size() - pos < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(byte)) return {};
        code = (code << 6) | (byte & 0x3Fu);
    }
    // F4 90 80 80 decodes to 0x110000, past the top, and ED A0 80 decodes to 0xD800, a surrogate;
    // both are rejected.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {code, length, true};
}

void AppendUtf8(std::string& out, char32_t code) {
    const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

std::string Utf8OfUtf16(std::wstring_view units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        auto code = static_cast<char32_t>(units[i]);
        // Only a high surrogate directly followed by a low one is paired: D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size()) {
            const auto low = static_cast<char32_t>(units[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // An unpaired surrogate is written as three bytes starting with ED, which DecodeUtf8
        // rejects, so the name stays visibly malformed.
        AppendUtf8(out, code);
    }
    return out;
}

}  // namespace brinlo
