/*
 * Checks that WithoutHelperNoise removes every "Could not get geometry of device (...)" complaint,
 * whether repeated back to back, ending a line or between messages. Text around a removed
 * complaint is left on its own line: "first\n" + complaint + "second\n" gives "first\nsecond\n",
 * and "oops " before a complaint becomes "oops \n".
 */
#include "linux/helpers/helper_noise.h"

#include <gtest/gtest.h>

namespace brinlo::linux_port {
namespace {

TEST(HelperNoiseTest, DropsGeometryComplaintsAndKeepsEveryOtherMessageOnItsOwnLine) {
    struct Case {
        const char* what;
        std::string_view in;
        std::string_view out;
    };
    const Case cases[] = {
        {"repeated, run together",
         "Could not get geometry of device (Inappropriate ioctl for device)"
         "Could not get geometry of device (Inappropriate ioctl for device)",
         ""},
        {"with a line end", "Could not get geometry of device (No such device)\n", ""},
        {"between real messages", "first\nCould not get geometry of device (x)second\n",
         "first\nsecond\n"},
        {"glued after a message", "warning: slow", "warning: slow"},
        {"a message glued before it", "oops Could not get geometry of device (x)", "oops \n"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(WithoutHelperNoise(c.in), c.out) << c.what;
}

}  // namespace
}  // namespace brinlo::linux_port
