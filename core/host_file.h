// A whole file of the computer the tool runs on, read into memory: the
// installer's modules and loaders, the source files a layout copies.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace brinlo {

// Nothing when the file cannot be opened.
std::optional<std::string> ReadHostFile(const std::filesystem::path& path);

}  // namespace brinlo
