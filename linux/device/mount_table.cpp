/*
 * Turns the kernel's mountinfo text into entries of device number, mount point and source. Each
 * line is split on spaces. The "-" that ends the variable optional fields is located, and the
 * source is taken two fields after it. Octal escapes in the mount point and source are undone.
 * ReadMountInfo reads the whole file and hands the text to the parser.
 */
#include "linux/device/mount_table.h"

#include <fstream>
#include <sstream>

namespace brinlo::linux_port {
namespace {

// mountinfo writes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash needs three more characters after it; "\040" becomes (0<<6)|(4<<3)|0 = 32, a
        // blank.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                out.push_back(static_cast<char>(((digits[0] - '0') << 6) |
                                                ((digits[1] - '0') << 3) | (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        // A backslash not followed by three octal digits is kept as it is, together with what
        // follows.
        out.push_back(field[i]);
    }
    return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        // Consecutive blanks yield no empty fields, so field indexes stay aligned.
        if (end > start) fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    std::size_t start = 0;
    while (start < text.size()) {
        // The last line is used even without a closing newline.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const auto fields = Fields(text.substr(start, end - start));
        start = end + 1;
        // id parent major:minor root mount-point options [optional...] - type source ...
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        // Lines with fewer than six fields, or with no type and source after the dash, are
        // skipped; the source is fields[dash + 2], after the type.
        if (fields.size() < 6 || dash + 2 >= fields.size()) continue;
        const std::string numbers(fields[2]);
        unsigned major = 0;
        unsigned minor = 0;
        char colon = 0;
        std::istringstream parse(numbers);
        // "8:17" gives major 8 and minor 17; anything without the colon skips the line.
        if (!(parse >> major >> colon >> minor) || colon != ':') continue;
        // Field 4 is the mount point, counted from 0 after id, parent, numbers and root.
        mounts.push_back({{major, minor}, Unescape(fields[4]), Unescape(fields[dash + 2])});
    }
    return mounts;
}

std::vector<MountEntry> ReadMountInfo(const std::string& path) {
    // A file that cannot be opened reads as empty text, so no entries come back.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMountInfo(text.str());
}

}  // namespace brinlo::linux_port
