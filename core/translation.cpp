#include "core/translation.h"

#include <utility>

#include "core/texts.h"

namespace brinlo {
namespace {

// Set once before anything is shown; the programs are single-threaded
// where it matters.
Translator& CurrentTranslator() {
    static Translator translator;
    return translator;
}

}  // namespace

void SetTranslator(Translator translator) { CurrentTranslator() = std::move(translator); }

std::string_view Tr(std::string_view chinese) {
    const Translator& translator = CurrentTranslator();
    return translator ? translator(chinese) : chinese;
}

std::string JoinedNames(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty()) out += Tr(texts::kListSeparator);
        out += name;
    }
    return out;
}

}  // namespace brinlo
