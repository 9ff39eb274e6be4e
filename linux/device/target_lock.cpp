#include "linux/device/target_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {

std::expected<void, std::string> LockTarget(int fd, const std::string& name) {
    // An open-file-description lock: it belongs to this open file, not to
    // the process, and does not meet the flock() locks mtools takes.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return {};
    if (errno == EAGAIN || errno == EACCES) {
        return std::unexpected(FormatText(Tr(texts::kTargetBusy), {{"target", name}}));
    }
    return std::unexpected(FormatText(Tr(texts::kTargetUnreadable),
                                      {{"target", name}, {"reason", std::strerror(errno)}}));
}

}  // namespace brinlo::linux_port
