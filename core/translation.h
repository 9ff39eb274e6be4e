// Every text is written in Chinese, the product's own language. A front
// end that speaks the user's language sets a translator once at start;
// each text passes through Tr on its way to the user. Without a
// translator Tr hands back the Chinese, so the Windows program and the
// tests see the texts as written.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brinlo {

// Answers the text in the user's language; the answer must outlive the
// program's use of it (a catalogue kept for the whole run).
using Translator = std::function<std::string_view(std::string_view chinese)>;

// An empty translator goes back to the Chinese.
void SetTranslator(Translator translator);

std::string_view Tr(std::string_view chinese);

// Names joined as a list in the user's language ("a、b" or "a, b").
std::string JoinedNames(const std::vector<std::string>& names);

}  // namespace brinlo
