#include "core/translation.h"

#include <utility>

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

}  // namespace brinlo
