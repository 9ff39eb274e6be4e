// The two web addresses the window opens: the maker's, behind the credit
// line, and the firm's, behind the banner. Scheme and host only.
#pragma once

namespace brinlo {

inline constexpr char kMakerAddress[] = "http://www.torvexa.com";
inline constexpr char kFirmAddress[] = "http://www.brinlo.com";

}  // namespace brinlo
