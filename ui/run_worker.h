// A run of the preparation on a thread of its own, so the window's thread
// only pumps messages and shows the boxes the run asks for: the window
// answers at every moment, also while a box is open or a step's process
// starts.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <thread>

#include "core/build_sequence.h"
#include "win32/stop_signal.h"

namespace brinlo {

class RunWorker {
public:
    // What the worker sends the window. kAsk is sent (the worker waits for
    // the answer, the LRESULT: 1 for yes); kStep and kEnded are posted.
    static constexpr UINT kAsk = WM_APP + 1;    // lparam: const Question*
    static constexpr UINT kStep = WM_APP + 2;   // wparam: the step about to run
    static constexpr UINT kEnded = WM_APP + 3;  // wparam: the Outcome

    enum class Kind { kConfirm, kInform, kWarn, kError };
    struct Question {
        Kind kind;
        std::string_view caption;
        std::string_view text;
    };

    // Starts preparing the drive `typed` names; `window` hears the rest.
    RunWorker(HWND window, std::string typed);
    // Waits for the thread; the window calls it once kEnded has come.
    ~RunWorker();
    RunWorker(const RunWorker&) = delete;
    RunWorker& operator=(const RunWorker&) = delete;

    // Ends the running step's whole process tree and every later step.
    void Stop() const { stop_.Request(); }
    bool stopping() const { return stop_.requested(); }

private:
    win32::StopSignal stop_;
    std::thread thread_;
};

}  // namespace brinlo
