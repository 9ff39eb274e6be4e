// Answers the confirmation as told and writes down everything shown, so a
// test can compare the whole conversation with the user in one go.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/build_sequence.h"

namespace brinlo::test {

class RecordingPrompter final : public Prompter {
public:
    explicit RecordingPrompter(bool answer) : answer_(answer) {}

    // One entry of `shown`, e.g. Entry("error", caption, text).
    static std::string Entry(std::string_view kind, std::string_view caption,
                             std::string_view text) {
        return std::string(kind) + " " + std::string(caption) + "|" + std::string(text);
    }

    bool Confirm(std::string_view caption, std::string_view text) override {
        shown.push_back(Entry("confirm", caption, text));
        if (while_asked) while_asked();
        return answer_;
    }
    void Inform(std::string_view caption, std::string_view text) override {
        shown.push_back(Entry("inform", caption, text));
    }
    void Warn(std::string_view caption, std::string_view text) override {
        shown.push_back(Entry("warn", caption, text));
    }
    void ReportError(std::string_view caption, std::string_view text) override {
        shown.push_back(Entry("error", caption, text));
    }

    std::vector<std::string> shown;
    // Runs while the question is open, as another program might.
    std::function<void()> while_asked;

private:
    bool answer_;
};

}  // namespace brinlo::test
