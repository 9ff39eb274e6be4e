// A drive made of files in memory, for the configuration and boot chain
// tests. Names match without regard to ASCII case, as on FAT.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/syslinux_config.h"

namespace brinlo::test {

inline std::string FoldCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

class DriveFiles {
public:
    DriveFiles() = default;
    DriveFiles(std::initializer_list<std::pair<const std::string, std::string>> files) {
        for (const auto& [path, bytes] : files) Put(path, bytes);
    }

    void Put(const std::string& path, std::string bytes) {
        files_[FoldCase(path)] = std::move(bytes);
    }

    // Records every path asked for, so tests can see the loader's order.
    DriveReader Reader() {
        return [this](const std::string& path) -> std::optional<std::string> {
            asked_.push_back(path);
            const auto found = files_.find(FoldCase(path));
            if (found == files_.end()) return std::nullopt;
            return found->second;
        };
    }

    const std::vector<std::string>& asked() const { return asked_; }

private:
    std::map<std::string, std::string> files_;
    std::vector<std::string> asked_;
};

// The BIOS modules of the installed SYSLINUX 6, where the host has them.
inline const std::filesystem::path kHostModules = "/usr/lib/syslinux/modules/bios";

inline std::optional<std::string> HostModule(const std::string& name) {
    std::ifstream in(kHostModules / name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace brinlo::test
