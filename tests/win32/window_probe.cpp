// Looks at the running program's main window from another process, as the
// system and other programs do, for the end-to-end tests:
//
//   window_probe.exe          prints whether the window answered WM_NULL
//                             within a second, its caption, and the state of
//                             the start button and the drive field, as
//                             key=value lines
//   window_probe.exe close    asks the window to close, as the close
//                             button does
//
// Ends with 2 when there is no such window.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::string Text(HWND window) {
    wchar_t text[128] = {};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 1000,
                        &result);
    return Utf8(text);
}

}  // namespace

int main(int argc, char** argv) {
    HWND main = FindWindowW(L"TForm1", nullptr);
    if (main == nullptr) return 2;
    if (argc > 1 && std::strcmp(argv[1], "close") == 0) {
        PostMessageW(main, WM_CLOSE, 0, 0);
        return 0;
    }
    DWORD_PTR result = 0;
    const bool answered = SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
    HWND button = FindWindowExW(main, nullptr, L"TButton", nullptr);
    HWND field = FindWindowExW(main, nullptr, L"TEdit", nullptr);
    HWND foreground = GetForegroundWindow();
    wchar_t title[128] = {};
    InternalGetWindowText(foreground, title, 128);
    std::printf(
        "answered=%d\ncaption=%s\nbutton_enabled=%d\nfield_enabled=%d\nbutton_text=%s\n"
        "foreground=%s\nforeground_owner_is_main=%d\n",
        answered ? 1 : 0, Text(main).c_str(), IsWindowEnabled(button) ? 1 : 0,
        IsWindowEnabled(field) ? 1 : 0, Text(button).c_str(), Utf8(title).c_str(),
        GetWindow(foreground, GW_OWNER) == main ? 1 : 0);
    return 0;
}
