/*
 * Picks the message language from the locale variables in gettext's order and installs a
 * translator for Tr. Chinese needs no translator, as the texts are Chinese already. English comes
 * from the .mo catalogue, found relative to the running program's own path.
 */
#include "linux/cli/translation.h"

#include <cstdlib>
#include <memory>

#include "core/translation.h"
#include "linux/cli/message_catalogue.h"
#include "linux/configured.h"

namespace brinlo::linux_port {
namespace fs = std::filesystem;
namespace {

// An unset variable reads as empty, the same as one set to "", so MessageLanguage treats both
// alike.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// "zh", "zh_CN", "zh_TW.UTF-8", "zh@variant" name Chinese; "zho" does not.
bool Names(std::string_view locale, std::string_view code) {
    if (!locale.starts_with(code)) return false;
    return locale.size() == code.size() || locale[code.size()] == '_' ||
           locale[code.size()] == '.' || locale[code.size()] == '@';
}

}  // namespace

LocaleVariables LocaleVariables::FromEnvironment() {
    return {.lc_all = Variable("LC_ALL"),
            .lc_messages = Variable("LC_MESSAGES"),
            .lang = Variable("LANG"),
            .language = Variable("LANGUAGE")};
}

Language MessageLanguage(const LocaleVariables& locale) {
    std::string_view name = locale.lc_all;
    if (name.empty()) name = locale.lc_messages;
    if (name.empty()) name = locale.lang;
    // With no locale, or with C or POSIX, the answer is English and LANGUAGE is not consulted at
    // all.
    if (name.empty() || name == "C" || name == "POSIX") return Language::kEnglish;
    // The first language of the list that this tool speaks decides.
    std::string_view list = locale.language;
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        // Example: LANGUAGE "fr:zh_CN:en" passes over fr, which this tool does not speak, and
        // returns Chinese at zh_CN; an empty entry, as in "::en", is passed over too.
        if (Names(entry, "zh")) return Language::kChinese;
        if (Names(entry, "en")) return Language::kEnglish;
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    // With no usable LANGUAGE entry the locale itself decides: "zh_TW.UTF-8" gives Chinese,
    // "de_DE" English.
    return Names(name, "zh") ? Language::kChinese : Language::kEnglish;
}

fs::path CatalogueFolder() {
    std::error_code ec;
    // /proc/self/exe links to the running binary; when it cannot be read an empty folder is
    // returned.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (program.parent_path() / kCatalogueFolderFromProgram).lexically_normal();
}

fs::path CatalogueFile(const fs::path& folder, Language language) {
    const std::string_view code = language == Language::kChinese ? "zh_CN" : "en";
    return folder / code / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo");
}

std::expected<void, std::string> SpeakLanguage(Language language, const fs::path& folder) {
    // Cleared first, so a failed load leaves Tr returning the Chinese texts and not an earlier
    // catalogue's translations.
    SetTranslator({});
    if (language == Language::kChinese) return {};
    auto loaded = MessageCatalogue::Load(CatalogueFile(folder, language));
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    // Held by a shared pointer so every copy of the lambda uses one catalogue that lives as long
    // as the translator does.
    auto catalogue = std::make_shared<const MessageCatalogue>(std::move(*loaded));
    SetTranslator([catalogue](std::string_view chinese) {
        // A text the catalogue lacks is shown in Chinese as written.
        return catalogue->Find(chinese).value_or(chinese);
    });
    return {};
}

}  // namespace brinlo::linux_port
