#include "win32/copy_exit_codes.h"

#include <string_view>

#include "core/text_format.h"
#include "win32/win32_texts.h"

namespace brinlo::win32 {
namespace {

// xcopy's exit codes as its documentation gives them.
std::string_view XcopyMeaning(int exit_code) {
    switch (exit_code) {
        case 1:
            return texts::kXcopyNothingFound;
        case 2:
            return texts::kXcopyInterrupted;
        case 4:
            return texts::kXcopyInitFailed;
        case 5:
            return texts::kXcopyWriteFailed;
        default:
            return {};
    }
}

// cmd's copy knows only success and 1, whatever kept it from copying.
std::string_view CopyMeaning(int exit_code) {
    return exit_code == 1 ? texts::kCopyNotCopied : std::string_view{};
}

}  // namespace

std::string ExitCodeMeaning(const Step& step, int exit_code) {
    // Windows exit codes are unsigned; show them as the system does.
    const std::string code = std::to_string(static_cast<unsigned int>(exit_code));
    if (static_cast<unsigned int>(exit_code) == kConsoleClosedExit) {
        return FormatText(texts::kConsoleClosed, {{"code", code}});
    }
    std::string_view command;
    std::string_view meaning;
    switch (step.kind) {
        case StepKind::kCopyFile:
            command = "copy";
            meaning = CopyMeaning(exit_code);
            break;
        case StepKind::kCopyFolder:
            command = "xcopy";
            meaning = XcopyMeaning(exit_code);
            break;
        case StepKind::kInstallLoader:
            break;
    }
    if (meaning.empty()) return {};
    return FormatText(texts::kExitCodeMeaning,
                      {{"command", command}, {"code", code}, {"meaning", meaning}});
}

}  // namespace brinlo::win32
