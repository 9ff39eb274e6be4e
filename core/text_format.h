// Fills "{name}" placeholders in a message template, and shows names as a
// user may read them: a name from the source tree, a volume or the system
// can hold any byte, and none of them may move the cursor, clear or recolour
// the terminal, or break a message's lines.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace brinlo {

using TextField = std::pair<std::string_view, std::string_view>;

// Unknown placeholders are left as they stand, so a missing field shows up
// in the message instead of vanishing. The values of the fields that name
// things ({path}, {file}, {folder}, {name}, {target}, {source} and the
// like, in text_format.cpp) are put in as PrintablePath shows them.
std::string FormatText(std::string_view pattern, std::initializer_list<TextField> fields);

// A path as the user may read it: control characters (a newline too) and
// bytes that are not UTF-8 are shown as \xNN instead of garbling the message.
std::string PrintablePath(std::string_view path);

// Text of several lines as a terminal may show it: as PrintablePath, its
// line breaks kept.
std::string PrintableLines(std::string_view text);

}  // namespace brinlo
