/*
 * Runs PrepareDrive on a thread of its own and talks to the window only by messages. Each prompt
 * is sent as kAsk and blocks until the window's thread has answered. Step numbers are posted as
 * kStep and the final Outcome as kEnded. The constructor starts the thread and the destructor
 * joins it.
 */
#include "ui/run_worker.h"

#include "core/text_format.h"
#include "win32/prepare_drive.h"
#include "win32/win32_texts.h"

namespace brinlo {
namespace {

// Hands every box to the window's thread and waits for the answer there.
class ForwardingPrompter final : public Prompter {
public:
    explicit ForwardingPrompter(HWND window) : window_(window) {}

    bool Confirm(std::string_view caption, std::string_view text) override {
        return Ask(RunWorker::Kind::kConfirm, caption, text);
    }
    void Inform(std::string_view caption, std::string_view text) override {
        Ask(RunWorker::Kind::kInform, caption, text);
    }
    void Warn(std::string_view caption, std::string_view text) override {
        Ask(RunWorker::Kind::kWarn, caption, text);
    }
    void ReportError(std::string_view caption, std::string_view text) override {
        Ask(RunWorker::Kind::kError, caption, text);
    }

private:
    // The Question lives on this thread's stack; the pointer stays valid because SendMessageW
    // returns only after the window has handled it. Only a result of 1 counts as yes, and Inform,
    // Warn and ReportError ignore the result.
    bool Ask(RunWorker::Kind kind, std::string_view caption, std::string_view text) const {
        const RunWorker::Question question{kind, caption, text};
        return ::SendMessageW(window_, RunWorker::kAsk, 0, reinterpret_cast<LPARAM>(&question)) ==
               1;
    }

    HWND window_;
};

}  // namespace

RunWorker::RunWorker(HWND window, std::string typed)
    : thread_([this, window, typed = std::move(typed)] {
          ForwardingPrompter prompter{window};
          win32::RunControls controls;
          // The destructor joins the thread before any member is destroyed, so the thread may keep
          // a pointer to stop_.
          controls.stop = &stop_;
          // A stalled step asks through the same forwarding path whether to go on; the text names
          // the step and is filled with 120 as its seconds.
          controls.on_stall = [&prompter](int step) {
              return prompter.Confirm(
                  win32::texts::kStallCaption,
                  FormatText(win32::texts::kStallText,
                             {{"step", std::to_string(step)}, {"seconds", "120"}}));
          };
          const Outcome outcome = win32::PrepareDrive(
              typed, prompter,
              [window](int step) { ::PostMessageW(window, kStep, static_cast<WPARAM>(step), 0); },
              controls);
          ::PostMessageW(window, kEnded, static_cast<WPARAM>(outcome), 0);
      }) {}

RunWorker::~RunWorker() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace brinlo
