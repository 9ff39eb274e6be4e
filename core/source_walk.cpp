/*
 * Maps a failed query's error to a kind: missing or link-looping is gone, unsupported is other,
 * anything else is unreadable.
 */
#include "core/source_walk.h"

namespace brinlo {

SourceKind KindOfFailure(const std::error_code& error) {
    if (error == std::errc::no_such_file_or_directory ||
        error == std::errc::too_many_symbolic_link_levels) {
        return SourceKind::kGone;
    }
    return error == std::errc::not_supported ? SourceKind::kOther : SourceKind::kUnreadable;
}

}  // namespace brinlo
