#include "linux/copy_tracker.h"

namespace brinlo::linux_port {

void CopyTracker::Copying(std::string_view name) {
    for (std::size_t i = next_; i < entries_.size(); ++i) {
        if (entries_[i].name != name) continue;
        next_ = i + 1;
        if (!entries_[i].is_folder) {
            bytes_ += entries_[i].size;
            ++files_;
        }
        return;
    }
}

}  // namespace brinlo::linux_port
