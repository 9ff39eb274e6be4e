// The one code page this engine reads short-only names in: GBK (code page
// 936), which Chinese Windows writes into 8.3 entries.
#pragma once

#include <string>
#include <string_view>

namespace brinlo::fat {

// The bytes as UTF-8; bytes that are not GBK become U+FFFD.
std::string OemToUtf8(std::string_view bytes);

}  // namespace brinlo::fat
