/*
 * Reads a host file's bytes whole, in binary mode, or yields nothing when it cannot be opened.
 */
#include "core/host_file.h"

#include <fstream>
#include <iterator>

namespace brinlo {

std::optional<std::string> ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

}  // namespace brinlo
