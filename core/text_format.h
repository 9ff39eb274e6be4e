// Fills "{name}" placeholders in a message template.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace brinlo {

using TextField = std::pair<std::string_view, std::string_view>;

// Unknown placeholders are left as they stand, so a missing field shows up
// in the message instead of vanishing.
std::string FormatText(std::string_view pattern, std::initializer_list<TextField> fields);

}  // namespace brinlo
