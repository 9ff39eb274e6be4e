/*
 * Matches each name mcopy reports against the last path part of the listed entries, moving forward
 * only, and adds up the matched files' sizes.
 */
#include "linux/copy_tracker.h"

namespace brinlo::linux_port {
namespace {

std::string_view LastPart(std::string_view drive_path) {
    const std::size_t slash = drive_path.rfind('/');
    return slash == std::string_view::npos ? drive_path : drive_path.substr(slash + 1);
}

}  // namespace

void CopyTracker::Copying(std::string_view name) {
    for (std::size_t i = next_; i < entries_.size(); ++i) {
        if (LastPart(entries_[i].drive_path) != name) continue;
        // A name with no match leaves next_ where it was.
        next_ = i + 1;
        if (!entries_[i].folder) {
            bytes_ += entries_[i].size;
            ++files_;
        }
        return;
    }
}

}  // namespace brinlo::linux_port
