/*
 * Turns a system error code into text for the user. SystemReason asks FormatMessageW to allocate
 * the system's message, frees it, strips the trailing line breaks and spaces, and appends the code
 * in brackets. The other two functions wrap that reason in the kSystemReason line and place it
 * under a message.
 */
#include "win32/system_error.h"

#include "core/text_format.h"
#include "win32/utf8.h"
#include "win32/win32_texts.h"

namespace brinlo::win32 {

std::string SystemReason(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : L"";
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    const std::string code = "(" + std::to_string(error) + ")";
    // With no text for the code, only the bracketed number is returned.
    return text.empty() ? code : Narrow(text) + " " + code;
}

std::string SystemReasonLine(DWORD error) {
    return FormatText(texts::kSystemReason, {{"reason", SystemReason(error)}});
}

std::string WithSystemReason(const std::string& message, DWORD error) {
    return message + "\n" + SystemReasonLine(error);
}

}  // namespace brinlo::win32
