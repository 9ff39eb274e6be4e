// A refusal in one line: a text with its fields filled in, returned where
// a std::expected is. It stands beside the texts it fills, below every
// room of the port, so each can refuse the same way.
#pragma once

#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/text_format.h"

namespace brinlo::linux_port {

inline std::unexpected<std::string> Refuse(std::string_view pattern,
                                           std::initializer_list<TextField> fields) {
    return std::unexpected(FormatText(pattern, fields));
}

}  // namespace brinlo::linux_port
