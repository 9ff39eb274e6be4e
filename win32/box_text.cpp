/*
 * Walks the text run by run, a run being the characters between blanks, control characters and
 * non-ASCII bytes, and copies each run whole or cut in the middle, keeping every separator as it
 * was.
 */
#include "win32/box_text.h"

namespace brinlo::win32 {
namespace {

bool Unbreakable(char c) { return c > ' ' && c < 0x7F; }

}  // namespace

std::string FitForBox(std::string_view text, std::size_t longest) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && Unbreakable(text[end])) ++end;
        const std::size_t run = end - at;
        if (run > longest && longest >= 3) {
            // The start names where it is, the end what it is.
            const std::size_t head = (longest - 1) / 2;
            const std::size_t tail = longest - 1 - head;
            out.append(text.substr(at, head)).append("…").append(text.substr(end - tail, tail));
        } else {
            out.append(text.substr(at, run));
        }
        if (end < text.size()) out.push_back(text[end]);
        at = end + 1;
    }
    return out;
}

}  // namespace brinlo::win32
