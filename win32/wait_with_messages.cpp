#include "win32/wait_with_messages.h"

#include <optional>

namespace brinlo::win32 {

DWORD WaitWithMessages(HANDLE object) {
    std::optional<WPARAM> quit;
    DWORD result = WAIT_FAILED;
    for (;;) {
        // Once a quit is pending nothing more is dispatched: the program is
        // ending and only the child's end is still awaited.
        if (quit) {
            result = ::WaitForSingleObject(object, INFINITE);
            break;
        }
        // MWMO_INPUTAVAILABLE also wakes for messages that were already
        // queued, not only for those that arrive from now on.
        result =
            ::MsgWaitForMultipleObjectsEx(1, &object, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (result != WAIT_OBJECT_0 + 1) break;
        MSG message;
        while (!quit && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = message.wParam;
                break;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    if (quit) ::PostQuitMessage(static_cast<int>(*quit));
    return result == WAIT_OBJECT_0 ? WAIT_OBJECT_0 : WAIT_FAILED;
}

}  // namespace brinlo::win32
