#include "tests/support/memory_walk.h"

namespace brinlo::test {
namespace fs = std::filesystem;
namespace {

// Links followed on one path before it counts as a loop, as the system's.
constexpr int kMaxHops = 40;

}  // namespace

MemoryWalk::Node& MemoryWalk::Add(const fs::path& path) {
    const fs::path normal = path.lexically_normal();
    const auto [at, added] = nodes_.try_emplace(normal);
    if (added && normal.has_relative_path()) {
        Node& parent = Add(normal.parent_path());
        parent.info.kind = SourceKind::kFolder;
        parent.names.push_back(normal.filename().string());
    }
    return at->second;
}

void MemoryWalk::Put(const fs::path& path, SourceInfo info) { Add(path).info = info; }

void MemoryWalk::Link(const fs::path& path, const fs::path& target) {
    Add(path).target = target.lexically_normal();
}

std::optional<fs::path> MemoryWalk::Follow(const fs::path& path, int& hops) const {
    fs::path real;
    for (const fs::path& part : path.lexically_normal()) {
        real = (real / part).lexically_normal();
        for (auto at = nodes_.find(real); at != nodes_.end() && at->second.target;
             at = nodes_.find(real)) {
            if (++hops > kMaxHops) return std::nullopt;
            real = Follow(*at->second.target, hops).value_or(fs::path{});
            if (real.empty()) return std::nullopt;
        }
    }
    return real;
}

SourceInfo MemoryWalk::Look(const fs::path& path) {
    SourceInfo info;
    if (const auto real = Real(path)) {
        if (const auto at = nodes_.find(*real); at != nodes_.end()) info = at->second.info;
    }
    const auto parent = Real(path.parent_path());
    if (parent) {
        const auto at = nodes_.find((*parent / path.filename()).lexically_normal());
        info.link = at != nodes_.end() && at->second.target.has_value();
    }
    return info;
}

bool MemoryWalk::List(const fs::path& folder, const Visit& visit) {
    const auto real = Real(folder);
    const auto at = real ? nodes_.find(*real) : nodes_.end();
    if (at == nodes_.end() || at->second.info.kind != SourceKind::kFolder || at->second.shut) {
        return false;
    }
    for (const std::string& name : at->second.names) {
        const fs::path path = folder / name;
        visit({name, path, Look(path)});
    }
    return true;
}

std::optional<fs::path> MemoryWalk::Resolve(const fs::path& path) {
    const auto real = Real(path);
    if (!real || !nodes_.contains(*real)) return std::nullopt;
    return real;
}

}  // namespace brinlo::test
