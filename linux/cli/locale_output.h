// The program's texts are UTF-8; a terminal set to another character set
// (zh_CN.GB18030, zh_CN.GBK, zh_TW.BIG5) would show them garbled. Standard
// output and standard error are converted to the locale's character set.
#pragma once

#include <iconv.h>

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace brinlo::linux_port {

// The character set of LC_ALL, LC_CTYPE or LANG, whichever decides it:
// as the C library names it where the locale is installed, else as the
// locale's name spells it ("zh_CN.GB18030" -> "GB18030"). Empty when it
// is UTF-8 or plain ASCII, which need nothing.
std::string OutputCharset();

// Passes UTF-8 on to `target` in `charset`. A character the set cannot
// hold, or a byte that is no UTF-8, becomes '?'.
class ConvertingBuffer final : public std::streambuf {
public:
    ConvertingBuffer(std::streambuf* target, iconv_t converter);

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void Convert();

    std::streambuf* target_;
    iconv_t converter_;
    std::string pending_;  // bytes not yet converted: an unfinished character
};

// Converts std::cout and std::cerr for as long as it lives.
class LocaleOutput {
public:
    LocaleOutput();
    ~LocaleOutput();
    LocaleOutput(const LocaleOutput&) = delete;
    LocaleOutput& operator=(const LocaleOutput&) = delete;

private:
    iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
    std::unique_ptr<ConvertingBuffer> out_;
    std::unique_ptr<ConvertingBuffer> err_;
    std::streambuf* old_out_ = nullptr;
    std::streambuf* old_err_ = nullptr;
};

}  // namespace brinlo::linux_port
