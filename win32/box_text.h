// A message as a box can show it. A box breaks its lines at blanks and
// between Chinese characters, never inside a run of other characters, so
// one long path makes it wider than the screen and cuts off its start,
// where the cause is. Pure text work, tested on any host.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brinlo::win32 {

// The longest run of unbreakable characters a box shows whole.
inline constexpr std::size_t kLongestRun = 60;

// `text` with every run of more than `longest` printable ASCII characters
// other than blanks (a path, mostly) shortened in the middle: its first
// and last characters kept, "…" between, `longest` characters in all.
std::string FitForBox(std::string_view text, std::size_t longest = kLongestRun);

}  // namespace brinlo::win32
