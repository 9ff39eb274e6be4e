#include "linux/helpers/helper_noise.h"

#include <array>

namespace brinlo::linux_port {
namespace {

// Each ends at its closing parenthesis, the reason strerror gave.
constexpr std::array<std::string_view, 1> kNoise{"Could not get geometry of device"};

}  // namespace

std::string WithoutHelperNoise(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = std::string_view::npos;
        std::string_view found;
        for (const std::string_view noise : kNoise) {
            const std::size_t where = text.find(noise, at);
            if (where < next) {
                next = where;
                found = noise;
            }
        }
        if (next == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, next - at));
        // What came before was a message of its own.
        if (!out.empty() && out.back() != '\n') out.push_back('\n');
        std::size_t end = next + found.size();
        if (end < text.size() && text.substr(end).starts_with(" (")) {
            const std::size_t close = text.find(')', end);
            end = close == std::string_view::npos ? text.size() : close + 1;
        }
        if (end < text.size() && text[end] == '\n') ++end;
        at = end;
    }
    // Only line ends left: nothing to say.
    if (out.find_first_not_of('\n') == std::string::npos) out.clear();
    return out;
}

}  // namespace brinlo::linux_port
