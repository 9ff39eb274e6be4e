/*
 * Builds the main form once through the application object, as the program starts it, and lets
 * tests drain its message queue.
 */
#include "tests/win32/main_window.h"

#include "ui/vcl/application.h"

namespace brinlo::test {

TForm1& MainWindow() {
    // A function-local static, so the form is created and shown on the first call only and every
    // later call returns it.
    static TForm1* form = [] {
        TForm1* created = nullptr;
        vcl::Application().Initialize();
        vcl::Application().CreateForm(created);
        created->Show();
        return created;
    }();
    return *form;
}

void Pump() {
    // Twenty rounds of message handling with ten milliseconds between them, about 0.2 seconds in
    // all.
    for (int i = 0; i < 20; ++i) {
        vcl::Application().ProcessMessages();
        Sleep(10);
    }
}

}  // namespace brinlo::test
