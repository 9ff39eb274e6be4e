/*
 * Finds the character set the user's locale asks for and, when it is neither UTF-8 nor ASCII,
 * converts the UTF-8 written to std::cout and std::cerr into it. LocaleOutput opens one iconv
 * descriptor and wraps each stream's own buffer in a ConvertingBuffer that shares it. It then
 * swaps the wrappers in, and its destructor flushes and puts the old buffers back. Bytes that
 * iconv cannot finish yet wait in pending_ until later writes complete them.
 */
#include "linux/cli/locale_output.h"

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <iostream>

namespace brinlo::linux_port {
namespace {

std::string Upper(std::string text) {
    // Each byte goes through unsigned char because toupper on a negative char is undefined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool NeedsNothing(const std::string& charset) {
    const std::string name = Upper(charset);
    // An empty name means no set was found, and the output is then left as it is.
    return name.empty() || name == "UTF-8" || name == "UTF8" || name == "ANSI_X3.4-1968" ||
           name == "ASCII" || name == "US-ASCII";
}

// The locale that decides the character set, as POSIX orders them.
std::string CtypeLocale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable with a non-empty value decides, so LC_ALL set to anything beats LANG.
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

std::string OutputCharset() {
    std::string charset;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        charset = nl_langinfo(CODESET);
    } else {
        const std::string locale = CtypeLocale();
        const std::size_t dot = locale.find('.');
        // Without '@' the length npos - dot - 1 is clamped by substr to the end, so "zh_CN.GBK"
        // gives dot 5 and "GBK". Without a dot the charset stays empty.
        if (dot != std::string::npos) charset = locale.substr(dot + 1, locale.find('@') - dot - 1);
    }
    // The program's own conversions stay those of the C locale.
    std::setlocale(LC_CTYPE, "C");
    return NeedsNothing(charset) ? std::string{} : charset;
}

ConvertingBuffer::ConvertingBuffer(std::streambuf* target, iconv_t converter)
    : target_(target), converter_(converter) {}

ConvertingBuffer::int_type ConvertingBuffer::overflow(int_type c) {
    // End of file asks for no byte to be stored, and not_eof reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_.push_back(traits_type::to_char_type(c));
    Convert();
    return c;
}

std::streamsize ConvertingBuffer::xsputn(const char* s, std::streamsize n) {
    pending_.append(s, static_cast<std::size_t>(n));
    Convert();
    return n;
}

int ConvertingBuffer::sync() {
    Convert();
    return target_->pubsync();
}

void ConvertingBuffer::Convert() {
    std::array<char, 1024> out{};
    char* in = pending_.data();
    std::size_t in_left = pending_.size();
    while (in_left > 0) {
        char* to = out.data();
        std::size_t out_left = out.size();
        const std::size_t done = ::iconv(converter_, &in, &in_left, &to, &out_left);
        // errno is read at once, before sputn can change it.
        const int error = errno;
        // iconv has converted up to the point where it stopped even when it fails, so that output
        // is passed on before the error is handled.
        target_->sputn(out.data(), static_cast<std::streamsize>(out.size() - out_left));
        if (done != static_cast<std::size_t>(-1)) break;
        // The 1024-byte block filled up and has just been written out, so the loop goes on with an
        // empty one.
        if (error == E2BIG) continue;
        if (error == EINVAL) break;  // an unfinished character: wait for the rest
        // EILSEQ: not UTF-8, or not in the set.
        target_->sputc('?');
        ++in;
        --in_left;
        // Skip what is left of that character.
        while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
            ++in;
            --in_left;
        }
    }
    // Only an unfinished tail, if any, stays for the next write.
    pending_.erase(0, pending_.size() - in_left);
}

LocaleOutput::LocaleOutput() {
    const std::string charset = OutputCharset();
    if (charset.empty()) return;
    converter_ = ::iconv_open(charset.c_str(), "UTF-8");
    if (converter_ == kNoConverter) return;
    out_ = std::make_unique<ConvertingBuffer>(std::cout.rdbuf(), converter_);
    err_ = std::make_unique<ConvertingBuffer>(std::cerr.rdbuf(), converter_);
    old_out_ = std::cout.rdbuf(out_.get());
    old_err_ = std::cerr.rdbuf(err_.get());
}

LocaleOutput::~LocaleOutput() {
    if (!out_) return;
    // Flushed before the old buffers return, so what the wrappers still hold goes out converted.
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(old_out_);
    std::cerr.rdbuf(old_err_);
    ::iconv_close(converter_);
}

}  // namespace brinlo::linux_port
