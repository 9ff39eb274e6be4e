// The command line of brinlo-usb.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brinlo::linux_port {

struct Options {
    std::string source = ".";
    std::string target;                // the first of `targets`
    std::vector<std::string> targets;  // each written side by side, in one run
    std::optional<std::uint64_t> create_image_bytes;
    bool mbr = false;
    bool verify = false;
    bool format = false;        // erase a whole disk and lay it out anew
    bool force = false;         // --format on a disk not marked removable
    bool efi = true;            // --no-efi: BIOS only
    bool follow_links = false;  // also links that lead out of the source tree
    bool list = false;          // show the disks the stick could be, write nothing
    bool json = false;          // --list for scripts
    bool yes = false;
    // --try: boot the target in QEMU; after the write when the command asks
    // for one (--source, --create-image, --format or another option that
    // only a write takes), else alone, writing nothing.
    bool trial = false;
    bool trial_only = false;
    bool help = false;
    bool version = false;
};

// `args` without the program name. "--name value" and "--name=value" both
// work; "--" ends the options, so a TARGET may start with '-'. The error is
// Chinese, for the user.
std::expected<Options, std::string> ParseOptions(const std::vector<std::string_view>& args);

}  // namespace brinlo::linux_port
