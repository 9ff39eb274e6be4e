// The progress of several targets written side by side. On a terminal each
// target keeps one line, redrawn in place with its latest step or bar; in
// a log every line is written whole, with the target's name in front.
// Each target's ProgressReport writes into a stream of its own from here,
// as it would to the terminal, so the report needs no second mode.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace brinlo::linux_port {

class BatchScreen {
public:
    BatchScreen(std::ostream& out, bool terminal, std::vector<std::string> names);
    ~BatchScreen();
    BatchScreen(const BatchScreen&) = delete;
    BatchScreen& operator=(const BatchScreen&) = delete;

    // The stream the `index`th target's progress is written to.
    std::ostream& Stream(std::size_t index);
    // The lines stay as they are; what follows goes below them.
    void Close();

private:
    class TargetBuffer;
    friend class TargetBuffer;
    // What a target's stream brought: a whole line, or the bar so far.
    void Show(std::size_t index, const std::string& text, bool whole);
    void Draw();

    std::ostream& out_;
    bool terminal_;
    std::vector<std::string> names_;
    std::vector<std::string> lines_;
    std::vector<std::unique_ptr<TargetBuffer>> buffers_;
    std::vector<std::unique_ptr<std::ostream>> streams_;
    std::mutex mutex_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace brinlo::linux_port
