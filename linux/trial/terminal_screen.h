// The screen a serial console draws: a grid fed with the bytes the
// firmware and the loader send, cursor moves and line drawing included,
// so a menu drawn by cursor positioning reads as the rows a user sees.
// Beside the grid it keeps the plain text in the order it came, escape
// codes removed, for messages that scroll past.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brinlo::linux_port {

// What a box-drawing character becomes in the rows: the loader draws its
// frame with DEC line drawing (BIOS) or code page 437 (UEFI), both alike.
inline constexpr char kBoxChar = '#';

class TerminalScreen {
public:
    // Wider and taller than any console the firmware sets up: the EFI
    // loader's menu stands at column 11 of a 100-column screen.
    static constexpr int kColumns = 160;
    static constexpr int kRows = 50;

    TerminalScreen();

    void Feed(std::string_view bytes);

    // The rows, trailing blanks removed.
    std::vector<std::string> Rows() const;
    // Everything printed so far as plain text, lines ended by '\n'.
    const std::string& Plain() const { return plain_; }

private:
    void Put(char c);
    void Escape(char final_byte);
    void NewLine();

    std::vector<std::string> grid_;
    int row_ = 0;
    int column_ = 0;
    bool line_drawing_ = false;  // between SO and SI
    enum class Mode { kText, kEscape, kCsi, kCharset } mode_ = Mode::kText;
    std::string parameters_;
    std::string plain_;
};

}  // namespace brinlo::linux_port
