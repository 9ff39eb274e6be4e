// The main window: the drive field, the start button, the banner and the
// credit line. The names here (TForm1, Button1Click, Label4) are those of
// the window description in resources/Unit1.dfm, which binds controls and
// handlers by name; the rest of the code follows its own naming.
#pragma once

#include <functional>
#include <string_view>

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
    // Refused, with a short message, while a run is in progress.
    bool CloseQuery() override;

private:
    bool running_ = false;
};

}  // namespace brinlo
