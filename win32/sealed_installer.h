// The carried installer on the drive, from the moment it is written until
// it has run. It runs with the program's administrator rights, so no other
// program may change it meanwhile: it is held open with sharing that
// denies writing, renaming and deleting, and its bytes are compared with
// the carried ones right before it starts.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "win32/scoped_handles.h"

namespace brinlo::win32 {

class SealedInstaller {
public:
    // Writes `payload` to `path` and seals it. The refusal names the path
    // and the system's reason; nothing is left behind then.
    static std::expected<SealedInstaller, std::string> Write(const std::string& path,
                                                             std::string_view payload);

    // Whether the file still holds exactly the payload, read through the
    // seal; the refusal says it was changed, or why it cannot be read.
    std::expected<void, std::string> CheckUnchanged() const;

    // Lets go of the file and deletes it; nothing more the second time.
    void Remove();

    ~SealedInstaller() { Remove(); }
    SealedInstaller(SealedInstaller&&) noexcept = default;
    SealedInstaller& operator=(SealedInstaller&&) = delete;
    SealedInstaller(const SealedInstaller&) = delete;
    SealedInstaller& operator=(const SealedInstaller&) = delete;

private:
    SealedInstaller(std::string path, std::string_view payload, UniqueHandle seal)
        : path_(std::move(path)), payload_(payload), seal_(std::move(seal)) {}

    std::string path_;
    std::string_view payload_;  // the module's resource, alive as long as the program
    UniqueHandle seal_;
};

}  // namespace brinlo::win32
