/*
 * Checks that ScaleToDpi resizes a form and its controls from the 96 pixels-per-inch design to a
 * target density, leaving the form's place on screen untouched. It also checks that a second call
 * at the same density has no further effect.
 */
#include "ui/form/form_scaling.h"

#include <gtest/gtest.h>

namespace brinlo::form {
namespace {

FormSpec Designed() {
    FormSpec spec;
    spec.left = 408;
    spec.top = 239;
    spec.width = 399;
    spec.height = 227;
    spec.font.height = -11;
    ControlSpec button;
    button.left = 140;
    button.top = 14;
    button.width = 81;
    button.height = 25;
    button.font.height = -11;
    spec.controls.push_back(button);
    return spec;
}

TEST(FormScalingTest, ScalesLayoutAndFontsButNotThePlaceOnScreen) {
    struct Case {
        int dpi;
        int width, height, font, left, top, button_width, button_height;
    };
    // Each value is the design value times dpi/96, with halves rounded away from zero. At 144 the
    // width 399 becomes 598.5, so 599, and the font height -11 becomes -16.5, so -17. At 120 the
    // button top 14 becomes 17.5, so 18.
    const Case cases[] = {
        {96, 399, 227, -11, 140, 14, 81, 25},
        {144, 599, 341, -17, 210, 21, 122, 38},  // halves round away from zero
        {192, 798, 454, -22, 280, 28, 162, 50},
        {120, 499, 284, -14, 175, 18, 101, 31},
    };
    for (const Case& c : cases) {
        FormSpec spec = Designed();
        ScaleToDpi(spec, c.dpi);
        EXPECT_EQ(spec.left, 408) << c.dpi;
        EXPECT_EQ(spec.top, 239) << c.dpi;
        EXPECT_EQ(spec.width, c.width) << c.dpi;
        EXPECT_EQ(spec.height, c.height) << c.dpi;
        EXPECT_EQ(spec.font.height, c.font) << c.dpi;
        const ControlSpec& button = spec.controls.front();
        EXPECT_EQ(button.left, c.left) << c.dpi;
        EXPECT_EQ(button.top, c.top) << c.dpi;
        EXPECT_EQ(button.width, c.button_width) << c.dpi;
        EXPECT_EQ(button.height, c.button_height) << c.dpi;
        EXPECT_EQ(button.font.height, c.font) << c.dpi;
        EXPECT_EQ(spec.pixels_per_inch, c.dpi);
    }
}

TEST(FormScalingTest, ScalingTwiceToTheSameDensityChangesNothing) {
    FormSpec spec = Designed();
    ScaleToDpi(spec, 144);
    const int width = spec.width;
    ScaleToDpi(spec, 144);
    EXPECT_EQ(spec.width, width);
}

}  // namespace
}  // namespace brinlo::form
