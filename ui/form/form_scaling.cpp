/*
 * Scales a form description from the pixel density it was designed at to the screen's. It covers
 * the window size, each control's position and size, and every font height. A private helper does
 * a widened multiply-then-divide with rounding.
 */
#include "ui/form/form_scaling.h"

#include <cstdint>

namespace brinlo::form {
namespace {

// MulDiv's rounding: half away from zero.
int Scale(int value, int numerator, int denominator) {
    // Widening to 64 bits keeps value * numerator from overflowing int before the division.
    const std::int64_t product = std::int64_t{value} * numerator;
    const std::int64_t half = denominator / 2;
    // Adding or subtracting half the divisor before truncating rounds halves away from zero:
    // Scale(5, 3, 2) is (15 + 1) / 2 = 8, Scale(-5, 3, 2) is (-15 - 1) / 2 = -8.
    const std::int64_t rounded =
        product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return static_cast<int>(rounded);
}

}  // namespace

void ScaleToDpi(FormSpec& spec, int screen_dpi) {
    const int design = spec.pixels_per_inch;
    // An unknown density, or one already equal to the screen's, leaves the spec untouched, which
    // also keeps Scale from dividing by zero.
    if (design <= 0 || screen_dpi <= 0 || design == screen_dpi) return;
    const auto scale = [&](int& value) { value = Scale(value, screen_dpi, design); };
    scale(spec.width);
    scale(spec.height);
    scale(spec.font.height);
    for (ControlSpec& control : spec.controls) {
        scale(control.left);
        scale(control.top);
        scale(control.width);
        scale(control.height);
        scale(control.font.height);
    }
    spec.pixels_per_inch = screen_dpi;
}

}  // namespace brinlo::form
