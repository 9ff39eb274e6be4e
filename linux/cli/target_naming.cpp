/*
 * Shows a target typed as a symlink path together with the device it resolves to, in every text
 * the prompts display. TargetNaming resolves the name once when it is built. Its call operator
 * rewrites each whole occurrence of the typed name. TargetNamingPrompter passes each message text,
 * but not its caption, through that operator before the wrapped prompter sees it.
 */
#include "linux/cli/target_naming.h"

#include <cctype>
#include <filesystem>

#include "core/fault_messages.h"

namespace brinlo::linux_port {
namespace fs = std::filesystem;
namespace {

bool InName(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("._-/~+@#%=,").find(c) != std::string_view::npos;
}

}  // namespace

TargetNaming::TargetNaming(std::string typed) : typed_(std::move(typed)), shown_(typed_) {
    std::error_code ec;
    // A name without '/', a name that is not a link, or a failed canonical call keeps shown_ equal
    // to typed_.
    if (typed_.find('/') == std::string::npos || !fs::is_symlink(typed_, ec)) return;
    const fs::path real = fs::canonical(typed_, ec);
    if (!ec) shown_ = typed_ + " (" + PrintablePath(real.string()) + ")";
}

std::string TargetNaming::operator()(std::string_view text) const {
    // Nothing to replace when the name was not a link.
    if (shown_ == typed_) return std::string(text);
    // Only the whole name: not the start of "/dev/sdb10", nor the end of
    // another path; a full stop after it ends the sentence.
    const auto whole = [&](std::size_t at, std::size_t end) {
        if (at > 0 && InName(text[at - 1])) return false;
        if (end == text.size() || !InName(text[end])) return true;
        // E.g. typed "/dev/sdb1": in "/dev/sdb10" the '0' continues the name, so there is no
        // match. In "on /dev/sdb1." the stop is followed by the end, so it matches.
        return text[end] == '.' &&
               (end + 1 == text.size() || std::isspace(static_cast<unsigned char>(text[end + 1])));
    };
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(typed_); at != std::string_view::npos;
         at = text.find(typed_, at + 1)) {
        const std::size_t end = at + typed_.size();
        if (!whole(at, end)) continue;
        out.append(text.substr(from, at - from));
        out += shown_;
        from = end;
        // The next find starts at end, so a replaced span is never searched again.
        at = end - 1;
    }
    out.append(text.substr(from));
    return out;
}

bool TargetNamingPrompter::Confirm(std::string_view caption, std::string_view text) {
    return inner_.Confirm(caption, naming_(text));
}

void TargetNamingPrompter::Inform(std::string_view caption, std::string_view text) {
    inner_.Inform(caption, naming_(text));
}

void TargetNamingPrompter::Warn(std::string_view caption, std::string_view text) {
    inner_.Warn(caption, naming_(text));
}

void TargetNamingPrompter::ReportError(std::string_view caption, std::string_view text) {
    inner_.ReportError(caption, naming_(text));
}

}  // namespace brinlo::linux_port
