/*
 * Turns the serial console's bytes into a fixed grid of rows and a running plain transcript. Feed
 * runs a small state machine: ordinary bytes go through Put, which writes at the cursor and
 * appends to plain_, while ESC starts a sequence whose CSI parameters are collected and handed to
 * Escape on the final byte. Cursor jumps move row_ and column_ and may break the transcript into a
 * new line, and NewLine scrolls the grid once the cursor sits on its last row. Rows reads the grid
 * back.
 */
#include "linux/trial/terminal_screen.h"

#include <algorithm>
#include <charconv>

namespace brinlo::linux_port {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kShiftOut = '\x0e';
constexpr char kShiftIn = '\x0f';

// The numbers of a CSI sequence ("12;5"); missing ones are 1.
std::vector<int> Numbers(std::string_view text) {
    // Splits on ';' and parses each piece, and a piece that is empty or not a number stays 1. The
    // loop runs while start <= size, so an empty or trailing field still yields a value: "" gives
    // {1}, "12;5" gives {12, 5}, "12;" gives {12, 1}. The result is never empty, which Escape
    // relies on when it reads n[0].
    std::vector<int> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        int value = 1;
        std::from_chars(text.data() + start, text.data() + end, value);
        out.push_back(value);
        start = end + 1;
    }
    return out;
}

// DEC special graphics: the letters that draw lines and corners.
bool IsLineDrawing(char c) { return c >= 'j' && c <= 'x'; }

}  // namespace

// The grid starts blank and full size, so row_ and column_ can index it at once.
TerminalScreen::TerminalScreen() : grid_(kRows, std::string(kColumns, ' ')) {}

void TerminalScreen::Feed(std::string_view bytes) {
    for (const char c : bytes) {
        switch (mode_) {
            // After ESC, '[' opens a CSI sequence, '(' or ')' announce a charset whose designator
            // byte is skipped next, and any other byte ends a two-byte sequence without effect.
            case Mode::kEscape:
                if (c == '[') {
                    mode_ = Mode::kCsi;
                    parameters_.clear();
                } else if (c == '(' || c == ')') {
                    mode_ = Mode::kCharset;
                } else {
                    mode_ = Mode::kText;
                }
                continue;
            case Mode::kCharset:
                mode_ = Mode::kText;
                continue;
            case Mode::kCsi:
                // Parameter bytes accumulate; the first other byte is the final byte that picks
                // the command.
                if ((c >= '0' && c <= '9') || c == ';' || c == '?' || c == '=') {
                    parameters_ += c;
                } else {
                    Escape(c);
                    mode_ = Mode::kText;
                }
                continue;
            case Mode::kText:
                Put(c);
        }
    }
}

// Control bytes change only the cursor or the mode: '\r' moves the cursor but adds nothing to
// plain_, and backspace moves left without removing the character already in plain_.
void TerminalScreen::Put(char c) {
    switch (c) {
        case kEsc:
            mode_ = Mode::kEscape;
            return;
        case kShiftOut:
            line_drawing_ = true;
            return;
        case kShiftIn:
            line_drawing_ = false;
            return;
        case '\r':
            column_ = 0;
            return;
        case '\n':
            NewLine();
            plain_ += '\n';
            return;
        case '\b':
            column_ = std::max(0, column_ - 1);
            return;
        case '\0':
            return;
        default:
            break;
    }
    const auto byte = static_cast<unsigned char>(c);
    // Any other control byte is dropped.
    if (byte < 0x20) return;
    char shown = c;
    // Bytes of 0x80 and up and line-drawing letters between SO and SI both become kBoxChar, in
    // grid and transcript alike.
    if (byte >= 0x80 || (line_drawing_ && IsLineDrawing(c))) shown = kBoxChar;
    // Wrapping happens before writing, so a character at the last column leaves column_ at
    // kColumns until the next printable byte.
    if (column_ >= kColumns) {
        column_ = 0;
        NewLine();
    }
    grid_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_++)] = shown;
    plain_ += shown;
}

// At the bottom row the grid scrolls: the top row is lost and a blank one added, keeping exactly
// kRows rows.
void TerminalScreen::NewLine() {
    if (row_ + 1 < kRows) {
        ++row_;
        return;
    }
    grid_.erase(grid_.begin());
    grid_.emplace_back(kColumns, ' ');
}

void TerminalScreen::Escape(char final_byte) {
    // Private-mode sequences, whose parameters start with '?' or '=', are ignored entirely.
    if (parameters_.starts_with('?') || parameters_.starts_with('=')) return;
    const std::vector<int> n = Numbers(parameters_);
    switch (final_byte) {
        case 'H':
        case 'f': {
            // Positions are 1-based and clamped to the grid: "5;10H" puts the cursor at row 4,
            // column 9 counting from zero.
            const int row = std::clamp(n[0] - 1, 0, kRows - 1);
            const int column = std::clamp((n.size() > 1 ? n[1] : 1) - 1, 0, kColumns - 1);
            // A jump to another row, or back, starts a new line in the plain
            // text; OVMF places the cursor before each letter it draws.
            if ((row != row_ || column < column_) && !plain_.empty() && plain_.back() != '\n')
                plain_ += '\n';
            row_ = row;
            column_ = column;
            return;
        }
        case 'J':
            // Only "2J" clears, and it leaves the cursor where it was; other J forms do nothing.
            if (parameters_ == "2") {
                for (std::string& line : grid_) line.assign(kColumns, ' ');
            }
            return;
        case 'K':
            // Clears from the cursor to the end of its row.
            std::fill(grid_[static_cast<std::size_t>(row_)].begin() + column_,
                      grid_[static_cast<std::size_t>(row_)].end(), ' ');
            return;
        case 'D':
            // Relative moves default to 1 and stop at the grid's edges.
            column_ = std::max(0, column_ - n[0]);
            return;
        case 'C':
            column_ = std::min(kColumns - 1, column_ + n[0]);
            return;
        case 'A':
            row_ = std::max(0, row_ - n[0]);
            return;
        case 'B':
            row_ = std::min(kRows - 1, row_ + n[0]);
            return;
        default:
            return;
    }
}

// A blank row comes back as an empty string.
std::vector<std::string> TerminalScreen::Rows() const {
    std::vector<std::string> rows;
    for (const std::string& line : grid_) {
        const std::size_t end = line.find_last_not_of(' ');
        rows.push_back(end == std::string::npos ? std::string() : line.substr(0, end + 1));
    }
    return rows;
}

}  // namespace brinlo::linux_port
