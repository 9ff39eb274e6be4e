// Registers the window classes the controls are made of. Each control gets
// a class named after it, so the system shows what a window is.
#pragma once

#include <windows.h>

namespace brinlo::vcl {

// A copy of a system class (e.g. "EDIT") under our own name, behaving the
// same. Registered once; returns `name`.
const wchar_t* Superclass(const wchar_t* name, const wchar_t* system_class);

// A class of our own with its own window procedure. Registered once.
const wchar_t* OwnClass(const wchar_t* name, WNDPROC procedure, HICON icon = nullptr,
                        HBRUSH background = nullptr);

}  // namespace brinlo::vcl
