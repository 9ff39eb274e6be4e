#include "core/text_format.h"

namespace brinlo {

std::string FormatText(std::string_view pattern, std::initializer_list<TextField> fields) {
    std::string out;
    out.reserve(pattern.size());
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const std::size_t open = pattern.find('{', pos);
        if (open == std::string_view::npos) break;
        const std::size_t close = pattern.find('}', open);
        if (close == std::string_view::npos) break;
        out.append(pattern, pos, open - pos);
        const std::string_view name = pattern.substr(open + 1, close - open - 1);
        const TextField* match = nullptr;
        for (const TextField& field : fields) {
            if (field.first == name) match = &field;
        }
        if (match != nullptr) {
            out.append(match->second);
        } else {
            out.append(pattern, open, close - open + 1);
        }
        pos = close + 1;
    }
    out.append(pattern.substr(pos));
    return out;
}

}  // namespace brinlo
