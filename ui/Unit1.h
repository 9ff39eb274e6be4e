// The main window: the drive field, the start button, the banner and the
// credit line. The names here (TForm1, Button1Click, Label4) are those of
// the window description in resources/Unit1.dfm, which binds controls and
// handlers by name; the rest of the code follows its own naming.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "ui/run_in_progress.h"
#include "ui/run_worker.h"
#include "ui/vcl/form.h"
#include "ui/vcl/image.h"
#include "ui/vcl/std_controls.h"

namespace brinlo {

class TForm1 final : public vcl::TForm {
public:
    // Builds the window from the form resource "TFORM1".
    TForm1();

    vcl::TLabel* Label1 = nullptr;
    vcl::TEdit* Edit1 = nullptr;
    vcl::TButton* Button1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TLabel* Label4 = nullptr;
    vcl::TImage* Image1 = nullptr;

    void Button1Click();
    void Image1Click();
    void Label4Click();

protected:
    bool BindControl(std::string_view name, vcl::TControl& control) override;
    std::function<void()> FindHandler(std::string_view name) override;
    // While a run is in progress the window stays: a close request asks
    // whether to stop, except before the question is answered, when it
    // just declines and closes.
    bool CloseQuery() override;
    // The run's boxes, steps and end, from its thread (see RunWorker).
    bool HandleAppMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

private:
    LRESULT Answer(const RunWorker::Question& question);
    // The 停止 button and a close request during a run: asks, once at a
    // time, whether to stop.
    void AskToStop();
    void RunEnded(Outcome outcome);

    bool running_ = false;
    bool questioned_ = false;       // the question was answered
    bool close_requested_ = false;  // before that
    bool asking_stop_ = false;
    std::optional<RunInProgress> run_;
    std::unique_ptr<RunWorker> worker_;
};

}  // namespace brinlo
