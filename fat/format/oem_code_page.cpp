/*
 * Turns short-name bytes into UTF-8. Bytes above 0x7F are read as GBK through the platform
 * converter, the Windows API or iconv, with U+FFFD per byte when that converter refuses.
 */
#include "fat/format/oem_code_page.h"

#include <algorithm>

#include "core/utf8.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace brinlo::fat {
namespace {

constexpr unsigned kGbk = 936;

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The system's converter; empty when it refuses the bytes.
std::string SystemConversion(std::string_view bytes) {
#if defined(_WIN32)
    const int length = static_cast<int>(bytes.size());
    // A GBK byte never yields more than one UTF-16 unit, and MB_ERR_INVALID_CHARS makes invalid
    // input fail rather than be replaced.
    std::wstring wide(bytes.size(), L'\0');
    const int units = ::MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, bytes.data(), length,
                                            wide.data(), length);
    if (units <= 0) return {};
    // Three UTF-8 bytes cover any one unit, and a surrogate pair's four bytes fit in its six.
    std::string out(static_cast<std::size_t>(units) * 3, '\0');
    const int written = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out.data(),
                                              static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
#else
    (void)kGbk;
    const iconv_t cd = ::iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in(bytes);
    std::string out(bytes.size() * 4, '\0');
    char* in_at = in.data();
    std::size_t in_left = in.size();
    char* out_at = out.data();
    std::size_t out_left = out.size();
    const std::size_t done = ::iconv(cd, &in_at, &in_left, &out_at, &out_left);
    ::iconv_close(cd);
    // A failure, or input left over such as a cut-off double-byte character, counts as refusal.
    if (done == static_cast<std::size_t>(-1) || in_left != 0) return {};
    out.resize(out.size() - out_left);
    return out;
#endif
}

}  // namespace

// Short names never need more than a few bytes, so one small conversion
// per call is fine.
std::string OemToUtf8(std::string_view bytes) {
    if (IsAscii(bytes)) return std::string(bytes);
    // Non-ASCII input never converts to empty, so empty means refusal; then each byte above 0x7F
    // becomes its own U+FFFD, and one double-byte character shows as two.
    if (std::string converted = SystemConversion(bytes); !converted.empty()) return converted;
    std::string out;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
        } else {
            AppendUtf8(out, 0xFFFD);
        }
    }
    return out;
}

}  // namespace brinlo::fat
