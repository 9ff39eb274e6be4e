// A window description is laid out for the pixel density it was designed
// at; this scales it to the density of the screen it is shown on.
#pragma once

#include "ui/form/form_model.h"

namespace brinlo::form {

// Scales the window's size, every control's position and size, and every
// font height from spec.pixels_per_inch to `screen_dpi`, rounding as
// MulDiv does, and records the new density. The window's screen position
// is kept.
void ScaleToDpi(FormSpec& spec, int screen_dpi);

}  // namespace brinlo::form
