// The program's main window, built in-process once, as the program does,
// for the tests that look at it under Wine on a virtual display.
#pragma once

#include "ui/Unit1.h"

namespace brinlo::test {

// Made and shown on first use.
TForm1& MainWindow();

// Lets the window handle what is queued for a moment.
void Pump();

}  // namespace brinlo::test
