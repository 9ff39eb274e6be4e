/*
 * Checks that FormatText fills every {name} it knows, each time it appears, leaves unknown fields
 * and a lone brace as written, and does not expand braces that arrive inside a substituted value.
 */
#include "core/text_format.h"

#include <gtest/gtest.h>

namespace brinlo {
namespace {

TEST(FormatTextTest, FillsKnownFieldsAndKeepsUnknownOnes) {
    EXPECT_EQ(FormatText("第 {step} 步 {code}", {{"step", "3"}, {"code", "1"}}), "第 3 步 1");
    EXPECT_EQ(FormatText("{a}{a}", {{"a", "x"}}), "xx");
    EXPECT_EQ(FormatText("{missing} {a}", {{"a", "x"}}), "{missing} x");
    EXPECT_EQ(FormatText("open { brace", {{"a", "x"}}), "open { brace");
    EXPECT_EQ(FormatText("{a}", {{"a", "{b}"}, {"b", "y"}}), "{b}");
}

}  // namespace
}  // namespace brinlo
