// The 8.3 names FAT keeps beside the long ones: unique in their folder,
// found in constant time per name however many names share a basis.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brinlo::fat {

// As a directory entry holds it: 8 name and 3 extension bytes, space padded.
using ShortName = std::array<char, 11>;

struct ShortNameChoice {
    ShortName name{};
    // The short name alone does not give the name back (other case, other
    // characters, too long), so long-name records go in front of it.
    bool needs_long_name = false;
};

// The name as it stands when it already is an upper-case 8.3 name
// ("README.TXT", "ISOLINUX"); empty otherwise.
std::optional<ShortName> PlainShortName(std::string_view name);

// One short name for each of a folder's names, in the order given, unique
// in the folder. Names kept as they are come first, so a generated
// "ABCDEF~1.TXT" never takes the place of a file that is really called so.
// The names must differ from each other in more than case, and be no more
// than a FAT folder holds (65536).
std::vector<ShortNameChoice> AssignShortNames(std::span<const std::string> names);

// The same for names added to a folder that already holds `taken`: the
// short names there and, where they read as one, its long names, so a new
// alias never equals a name the folder has.
std::vector<ShortNameChoice> AssignShortNames(std::span<const std::string> names,
                                              std::span<const ShortName> taken);
// The same over views, for callers that hold the names elsewhere.
std::vector<ShortNameChoice> AssignShortNames(std::span<const std::string_view> names,
                                              std::span<const ShortName> taken);

// "README.TXT" for {"README  ", "TXT"}.
std::string ShortNameText(const ShortName& name);

}  // namespace brinlo::fat
