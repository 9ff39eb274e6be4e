/*
 * Builds the --version text. HelperVersion runs a helper with its version flag only when
 * FindProgram finds it and the run exits with 0, and VersionNumberIn picks the number out of the
 * captured banner. VersionReport puts the translated not-found text in place of either helper that
 * gives none.
 */
#include "linux/cli/tool_versions.h"

#include "core/text_format.h"
#include "core/translation.h"
#include "linux/configured.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {

std::optional<std::string> VersionNumberIn(std::string_view banner) {
    constexpr std::string_view kSpace = " \t\r\n";
    std::size_t pos = banner.find_first_not_of(kSpace);
    while (pos != std::string_view::npos) {
        // find_first_of gives npos for the last word, and min turns that into the banner's end so
        // the last word runs to the end of the text.
        const std::size_t end = std::min(banner.find_first_of(kSpace, pos), banner.size());
        const std::string_view word = banner.substr(pos, end - pos);
        // pos always points at a non-space character, so the word holds at least one character;
        // "1994-2015" starts with a digit but has no dot and is passed over.
        if (word.front() >= '0' && word.front() <= '9' && word.find('.') != std::string_view::npos)
            return std::string(word);
        pos = banner.find_first_not_of(kSpace, end);
    }
    return std::nullopt;
}

std::optional<std::string> HelperVersion(const Argv& ask, const Environment& env) {
    if (ask.empty() || FindProgram(ask.front(), env).empty()) return std::nullopt;
    const ChildOutput banner = RunChildCaptured(ask, env);
    if (banner.exit_code != 0) return std::nullopt;
    return VersionNumberIn(banner.text);
}

std::string VersionReport(const Environment& env) {
    const std::string not_found(Tr(texts::kNotFound));
    // mcopy stands for mtools: it is the one of its programs syslinux writes through.
    const std::string syslinux = HelperVersion({"syslinux", "--version"}, env).value_or(not_found);
    const std::string mtools = HelperVersion({"mcopy", "--version"}, env).value_or(not_found);
    return FormatText(Tr(texts::kVersion),
                      {{"version", kToolVersion}, {"syslinux", syslinux}, {"mtools", mtools}});
}

}  // namespace brinlo::linux_port
