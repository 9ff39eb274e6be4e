// A source tree held in memory, for the tests of the layout's rules: each
// entry is what a platform's walk would say of it, links and all, with no
// disk to ask. Paths are absolute and '/'-separated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/source_walk.h"

namespace brinlo::test {

class MemoryWalk final : public SourceWalk {
public:
    // An entry as the walk will tell of it, the folders on its way made;
    // folders list their entries in the order they were put.
    void Put(const std::filesystem::path& path, SourceInfo info);
    void File(const std::filesystem::path& path, std::uint64_t size) {
        Put(path, {.kind = SourceKind::kFile, .size = size});
    }
    void Folder(const std::filesystem::path& path) { Put(path, {.kind = SourceKind::kFolder}); }
    // A symbolic link at `path` to the absolute `target`, which need not be there.
    void Link(const std::filesystem::path& path, const std::filesystem::path& target);
    // A folder whose listing fails.
    void Shut(const std::filesystem::path& path) { nodes_[path.lexically_normal()].shut = true; }

    SourceInfo Look(const std::filesystem::path& path) override;
    bool List(const std::filesystem::path& folder, const Visit& visit) override;
    std::optional<std::filesystem::path> Resolve(const std::filesystem::path& path) override;

private:
    struct Node {
        SourceInfo info;
        std::optional<std::filesystem::path> target;  // for a link
        std::vector<std::string> names;               // for a folder
        bool shut = false;
    };

    Node& Add(const std::filesystem::path& path);
    // `path` with every link on it followed; nothing for a loop.
    std::optional<std::filesystem::path> Real(const std::filesystem::path& path) const {
        int hops = 0;
        return Follow(path, hops);
    }
    // `hops` counts the links followed on the way.
    std::optional<std::filesystem::path> Follow(const std::filesystem::path& path, int& hops) const;

    std::map<std::filesystem::path, Node> nodes_;
};

}  // namespace brinlo::test
