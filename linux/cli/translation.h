// The language brinlo-usb speaks: Chinese under a zh locale, English under
// any other, C and POSIX included. The texts are written in Chinese and are
// the catalogue's original texts (msgids); English comes from a compiled
// gettext catalogue. The catalogue is read here rather than through
// gettext(3), which translates nothing under C or POSIX and nothing when
// the user's locale is not generated; there this tool must speak English.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace brinlo::linux_port {

enum class Language { kChinese, kEnglish };

inline constexpr std::string_view kTextDomain = "brinlo-usb";

// The variables gettext reads to choose the language of messages.
struct LocaleVariables {
    std::string lc_all;
    std::string lc_messages;
    std::string lang;
    std::string language;  // LANGUAGE: a priority list such as "zh_CN:en"

    static LocaleVariables FromEnvironment();
};

// As gettext decides: the locale is the first set of LC_ALL, LC_MESSAGES
// and LANG; unless it is C or POSIX, LANGUAGE's list comes before it.
Language MessageLanguage(const LocaleVariables& locale);

// share/locale beside the program's bin folder: /usr/share/locale once
// installed, <build>/share/locale for the program in <build>/linux/.
std::filesystem::path CatalogueFolder();

// <folder>/<language>/LC_MESSAGES/brinlo-usb.mo
std::filesystem::path CatalogueFile(const std::filesystem::path& folder, Language language);

// Makes Tr answer in `language`. When the catalogue cannot be read the
// texts stay Chinese and the error says why.
std::expected<void, std::string> SpeakLanguage(Language language,
                                               const std::filesystem::path& folder);

}  // namespace brinlo::linux_port
