/*
 * Builds argument vectors for mcopy, mmd and mdir, each naming its volume with -i and its
 * destination as a "::" drive path. It also reads the free bytes from mdir's listing and splits a
 * drive path into the folders to create. Nothing here runs a process or keeps state.
 */
#include "linux/mtools_commands.h"

#include <cctype>

namespace brinlo::linux_port {

std::string DrivePath(const std::string& path) { return "::" + path; }

Argv McopyArgs(const std::string& target, const std::vector<std::string>& sources,
               const std::string& drive_path, bool recursive) {
    Argv argv{"mcopy"};
    if (recursive) argv.emplace_back("-s");
    // "-D o" overwrites a name that already exists. "-i" takes the volume named by the next
    // argument.
    for (const char* option : {"-Q", "-D", "o", "-i"}) argv.emplace_back(option);
    argv.push_back(target);
    // Sources come after the volume, and the drive path comes last, as mcopy's destination.
    argv.insert(argv.end(), sources.begin(), sources.end());
    argv.push_back(DrivePath(drive_path));
    return argv;
}

Argv MmdArgs(const std::string& target, const std::string& drive_path) {
    // -D s: on a terminal mtools asks on /dev/tty what to do with a folder
    // that is already there, and the run would wait for an answer.
    return {"mmd", "-D", "s", "-i", target, DrivePath(drive_path)};
}

Argv MdirArgs(const std::string& target, const std::string& drive_path) {
    return {"mdir", "-i", target, DrivePath(drive_path)};
}

std::optional<std::uint64_t> ParseFreeBytes(std::string_view mdir_output) {
    constexpr std::string_view kMarker = "bytes free";
    // rfind finds the last "bytes free", the summary line at the end of the listing.
    const std::size_t marker = mdir_output.rfind(kMarker);
    if (marker == std::string_view::npos) return std::nullopt;
    // The number runs from just after the preceding newline up to the marker. When there is no
    // newline before it, it runs from the start of the text.
    const std::size_t line_start = mdir_output.rfind('\n', marker);
    const std::string_view number =
        mdir_output.substr(line_start == std::string_view::npos ? 0 : line_start + 1,
                           marker - (line_start == std::string_view::npos ? 0 : line_start + 1));
    std::uint64_t value = 0;
    bool any = false;
    // mdir groups the digits with blanks.
    for (const char c : number) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            any = true;
        } else if (c != ' ') {
            // Any other character, such as a letter or a comma, rejects the line instead of
            // yielding a wrong number.
            return std::nullopt;
        }
    }
    if (!any) return std::nullopt;
    return value;
}

std::vector<std::string> FolderChain(const std::string& drive_path) {
    std::vector<std::string> chain;
    std::size_t slash = 0;
    // The search starts at slash + 1, which skips the leading slash. So "/els/server/" gives
    // "/els", then "/els/server", and its trailing slash adds nothing more.
    while ((slash = drive_path.find('/', slash + 1)) != std::string::npos) {
        chain.push_back(drive_path.substr(0, slash));
    }
    // A path without a trailing slash, such as "/els/a", ends the chain with itself. "/" gives an
    // empty chain.
    if (!drive_path.empty() && drive_path.back() != '/' && drive_path != "/")
        chain.push_back(drive_path);
    return chain;
}

}  // namespace brinlo::linux_port
