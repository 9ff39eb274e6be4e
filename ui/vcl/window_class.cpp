/*
 * Registers window classes once per name in the program's module: OwnClass with a given procedure,
 * and Superclass by copying a system class and routing its windows through SuperclassProc.
 * SuperclassProc finds the system procedure by the window's class name in a table filled at
 * registration, so every superclass shares that one procedure. A name that is already registered
 * is returned without registering again.
 */
#include "ui/vcl/window_class.h"

#include <map>
#include <stdexcept>
#include <string>

namespace brinlo::vcl {
namespace {

// The system procedure behind each superclass, found by class name.
std::map<std::wstring, WNDPROC>& BaseProcedures() {
    static std::map<std::wstring, WNDPROC> procedures;
    return procedures;
}

LRESULT CALLBACK SuperclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    wchar_t name[64] = {};
    // The name is read into 64 characters, so a longer class name is cut, misses the table and
    // gets only DefWindowProcW.
    GetClassNameW(window, name, 64);
    const auto found = BaseProcedures().find(name);
    if (found == BaseProcedures().end()) return DefWindowProcW(window, message, wparam, lparam);
    return CallWindowProcW(found->second, window, message, wparam, lparam);
}

bool IsRegistered(const wchar_t* name) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    return GetClassInfoExW(GetModuleHandleW(nullptr), name, &info) != FALSE;
}

}  // namespace

const wchar_t* Superclass(const wchar_t* name, const wchar_t* system_class) {
    if (IsRegistered(name)) return name;
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    // No module: the system class is looked up among the system's own.
    if (!GetClassInfoExW(nullptr, system_class, &info)) {
        throw std::runtime_error("window class missing");
    }
    // Stored before registration, so the first message to a window of the class already finds it.
    BaseProcedures()[name] = info.lpfnWndProc;
    info.lpfnWndProc = SuperclassProc;
    // Registered in the program's module, which is where IsRegistered looks for it.
    info.hInstance = GetModuleHandleW(nullptr);
    info.lpszClassName = name;
    // The system classes are global; ours is not.
    info.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
    if (!RegisterClassExW(&info)) throw std::runtime_error("cannot register a window class");
    return name;
}

const wchar_t* OwnClass(const wchar_t* name, WNDPROC procedure, HICON icon, HBRUSH background) {
    if (IsRegistered(name)) return name;
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.style = CS_HREDRAW | CS_VREDRAW;
    info.lpfnWndProc = procedure;
    info.hInstance = GetModuleHandleW(nullptr);
    info.hIcon = icon;
    info.hIconSm = icon;
    info.hCursor = LoadCursorA(nullptr, IDC_ARROW);  // IDC_ARROW is an ANSI resource id here
    info.hbrBackground = background;
    info.lpszClassName = name;
    if (!RegisterClassExW(&info)) throw std::runtime_error("cannot register a window class");
    return name;
}

}  // namespace brinlo::vcl
