#include "linux/cli/batch_screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <streambuf>

namespace brinlo::linux_port {
namespace {

// Redrawing more often than this only costs time; the eye cannot follow.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::size_t TerminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// `text` cut to `columns` as a terminal shows it: a Chinese character takes
// two, so a line never wraps and the lines above stay where they are.
std::string Fitted(const std::string& text, std::size_t columns) {
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t width = length >= 3 ? 2 : 1;
        if (used + width > columns) break;
        used += width;
        at += length;
    }
    return text.substr(0, at);
}

// What is left of a terminal line once its redraws are done: the text after
// the last "erase the line".
std::string Settled(std::string line) {
    if (const auto erase = line.rfind("\033[K"); erase != std::string::npos) {
        line.erase(0, erase + 3);
    }
    std::erase(line, '\r');
    return line;
}

}  // namespace

class BatchScreen::TargetBuffer final : public std::streambuf {
public:
    TargetBuffer(BatchScreen& screen, std::size_t index) : screen_(screen), index_(index) {}

protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        Take(static_cast<char>(c));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) Take(s[i]);
        return n;
    }
    int sync() override {
        if (!pending_.empty()) screen_.Show(index_, Settled(pending_), false);
        return 0;
    }

private:
    void Take(char c) {
        if (c != '\n') {
            pending_.push_back(c);
            return;
        }
        screen_.Show(index_, Settled(pending_), true);
        pending_.clear();
    }

    BatchScreen& screen_;
    std::size_t index_;
    std::string pending_;
};

BatchScreen::BatchScreen(std::ostream& out, bool terminal, std::vector<std::string> names)
    : out_(out), terminal_(terminal), names_(std::move(names)), lines_(names_.size()) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        buffers_.push_back(std::make_unique<TargetBuffer>(*this, i));
        streams_.push_back(std::make_unique<std::ostream>(buffers_.back().get()));
    }
}

BatchScreen::~BatchScreen() { Close(); }

std::ostream& BatchScreen::Stream(std::size_t index) { return *streams_[index]; }

void BatchScreen::Show(std::size_t index, const std::string& text, bool whole) {
    const std::lock_guard lock(mutex_);
    if (!terminal_) {
        if (whole && !text.empty()) out_ << names_[index] << ": " << text << '\n' << std::flush;
        return;
    }
    if (text.empty()) return;
    lines_[index] = text;
    const auto now = std::chrono::steady_clock::now();
    if (!whole && drawn_ && now - last_draw_ < kRedrawInterval) return;
    Draw();
    last_draw_ = now;
}

void BatchScreen::Draw() {
    const std::size_t columns = TerminalColumns() - 1;
    // Back to the first target's line, then each line anew.
    if (drawn_) out_ << "\033[" << lines_.size() << 'A';
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out_ << "\r\033[K" << Fitted(names_[i] + ": " + lines_[i], columns) << '\n';
    }
    out_ << std::flush;
    drawn_ = true;
}

void BatchScreen::Close() {
    const std::lock_guard lock(mutex_);
    if (terminal_ && drawn_) {
        // The last state of every line, whatever the rate limit held back.
        Draw();
    }
    drawn_ = false;
}

}  // namespace brinlo::linux_port
