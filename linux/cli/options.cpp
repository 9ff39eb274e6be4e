/*
 * Turns the arguments into Options in one pass, then checks which combinations make sense. The
 * pass sorts each argument into a target or an option and splits "--name=value". It takes the next
 * argument as the value for the two options that need one, and it notes whether any write-only
 * option appeared. The checks after the pass run in a fixed order, and help or version skips them
 * all. Every error is a translated, formatted text.
 */
#include "linux/cli/options.h"

#include <algorithm>
#include <iterator>

#include "core/byte_units.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {
namespace {

std::unexpected<std::string> Error(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace

std::expected<Options, std::string> ParseOptions(const std::vector<std::string_view>& args) {
    Options options;
    std::vector<std::string_view> targets;
    bool only_targets = false;
    bool write_asked = false;  // an option that only a write takes
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // A lone "-" is a target, as is anything after "--" or anything not starting with '-'.
        if (only_targets || arg == "-" || !arg.starts_with("-")) {
            targets.push_back(arg);
            continue;
        }
        if (arg == "--") {
            only_targets = true;
            continue;
        }
        std::optional<std::string_view> inline_value;
        // Only long options split at '=', so "-y=1" stays whole and is rejected as unknown.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inline_value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const bool takes_value = arg == "--source" || arg == "--create-image";
        if (!takes_value && inline_value)
            return Error(FormatText(Tr(texts::kUnknownOption), {{"option", args[i]}}));
        std::string_view value;
        if (takes_value) {
            if (inline_value) {
                value = *inline_value;
            } else if (i + 1 < args.size()) {
                // The next argument is taken even when it starts with '-', so "--source -x" reads
                // -x as the source.
                value = args[++i];
            } else {
                return Error(FormatText(Tr(texts::kMissingValue), {{"option", arg}}));
            }
        }
        static constexpr std::string_view kWriteOptions[] = {
            "--source", "--create-image", "--mbr",          "--no-efi",
            "--verify", "--format",       "--follow-links", "--force"};
        // Any of these makes --try run after a write rather than alone.
        if (std::find(std::begin(kWriteOptions), std::end(kWriteOptions), arg) !=
            std::end(kWriteOptions))
            write_asked = true;
        if (arg == "--try") {
            options.trial = true;
        } else if (arg == "--source") {
            // A repeated --source or --create-image keeps the last value.
            options.source = std::string(value);
        } else if (arg == "--create-image") {
            options.create_image_bytes = ParseSize(value);
            if (!options.create_image_bytes)
                return Error(FormatText(Tr(texts::kBadSize), {{"size", value}}));
        } else if (arg == "--mbr") {
            options.mbr = true;
        } else if (arg == "--no-efi") {
            options.efi = false;
        } else if (arg == "--verify") {
            options.verify = true;
        } else if (arg == "--format") {
            options.format = true;
        } else if (arg == "--force") {
            options.force = true;
        } else if (arg == "--follow-links") {
            options.follow_links = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--yes" || arg == "-y") {
            options.yes = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else {
            return Error(FormatText(Tr(texts::kUnknownOption), {{"option", arg}}));
        }
    }
    // Help and version win over every other check, even with no target.
    if (options.help || options.version) return options;
    if (options.json && !options.list) return Error(std::string(Tr(texts::kJsonNeedsList)));
    if (options.list && options.trial) return Error(std::string(Tr(texts::kTryWithList)));
    if (options.list) {
        if (!targets.empty())
            return Error(FormatText(Tr(texts::kListTakesNoTarget), {{"extra", targets[0]}}));
        // --list takes no target, so it returns before the target checks.
        return options;
    }
    if (options.format && options.create_image_bytes) {
        return Error(std::string(Tr(texts::kFormatWithNewImage)));
    }
    if (options.force && !options.format) return Error(std::string(Tr(texts::kForceNeedsFormat)));
    // A disk laid out anew gets SYSLINUX's MBR anyway.
    if (options.mbr && (options.format || options.create_image_bytes)) {
        return Error(std::string(Tr(texts::kMbrWithNewDisk)));
    }
    if (targets.empty()) return Error(std::string(Tr(texts::kNoTarget)));
    if (options.trial && targets.size() > 1) return Error(std::string(Tr(texts::kTryOneTarget)));
    // E.g. "--try /dev/sdb" only boots the drive, while "--try --verify /dev/sdb" writes first.
    options.trial_only = options.trial && !write_asked;
    options.targets.assign(targets.begin(), targets.end());
    // targets holds at least one entry here, as checked above.
    options.target = options.targets.front();
    return options;
}

}  // namespace brinlo::linux_port
