#include "linux/cli/locale_output.h"

#include <gtest/gtest.h>

#include <sstream>

#include "linux/helpers/child_process.h"

namespace brinlo::linux_port {
namespace {

std::string Converted(std::string_view utf8, const char* charset) {
    const iconv_t converter = ::iconv_open(charset, "UTF-8");
    std::ostringstream out;
    {
        ConvertingBuffer buffer(out.rdbuf(), converter);
        std::ostream stream(&buffer);
        // Byte by byte, so characters arrive in pieces as a stream may cut them.
        for (const char c : utf8) stream.put(c);
        stream.flush();
    }
    ::iconv_close(converter);
    return out.str();
}

TEST(LocaleOutputTest, ConvertsWholeCharactersAndMarksWhatCannotBe) {
    struct Case {
        const char* what;
        std::string_view in;
        const char* charset;
        std::string_view out;
    };
    const Case cases[] = {
        {"Chinese in GB18030", "用法：", "GB18030", "\xD3\xC3\xB7\xA8\xA3\xBA"},
        {"ASCII stays", "Step 1\r\033[K", "GB18030", "Step 1\r\033[K"},
        {"a byte that is no UTF-8",
         "a\xFF"
         "b",
         "GB18030", "a?b"},
        {"a character the set lacks", "€1", "GB2312", "?1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Converted(c.in, c.charset), c.out) << c.what;
}

// The program as a user under zh_CN.GB18030 runs it, whether or not the
// locale is installed here: its help arrives in GB18030.
TEST(LocaleOutputTest, TheToolSpeaksTheLocalesCharacterSet) {
    const Environment base{"PATH=/usr/bin:/bin"};
    Environment gb = base;
    gb.push_back("LC_ALL=zh_CN.GB18030");
    Environment utf8 = base;
    utf8.push_back("LC_ALL=zh_CN.UTF-8");
    const ChildOutput in_gb = RunChildCaptured({BRINLO_USB_PATH, "--help"}, gb);
    const ChildOutput in_utf8 = RunChildCaptured({BRINLO_USB_PATH, "--help"}, utf8);
    ASSERT_EQ(in_gb.exit_code, 0);
    ASSERT_NE(in_utf8.text.find("用法："), std::string::npos) << in_utf8.text;
    EXPECT_EQ(in_gb.text, Converted(in_utf8.text, "GB18030"));
    EXPECT_NE(in_gb.text, in_utf8.text);
}

}  // namespace
}  // namespace brinlo::linux_port
