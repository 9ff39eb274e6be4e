#include "linux/target_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {

std::expected<TargetLock, std::string> TargetLock::Acquire(const std::string& target) {
    UniqueFd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd) {
        return std::unexpected(FormatText(Tr(texts::kTargetUnreadable),
                                          {{"target", target}, {"reason", std::strerror(errno)}}));
    }
    // An open-file-description lock: it belongs to this open file, not to
    // the process, and does not meet the flock() locks mtools takes.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd.get(), F_OFD_SETLK, &lock) != 0) {
        if (errno == EAGAIN || errno == EACCES) {
            return std::unexpected(FormatText(Tr(texts::kTargetBusy), {{"target", target}}));
        }
        return std::unexpected(FormatText(Tr(texts::kTargetUnreadable),
                                          {{"target", target}, {"reason", std::strerror(errno)}}));
    }
    return TargetLock(std::move(fd));
}

}  // namespace brinlo::linux_port
