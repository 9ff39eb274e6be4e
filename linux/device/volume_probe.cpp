/*
 * Names the file system and label on a device in two ways: by probing it with libblkid, or from
 * the properties udev recorded. Both pass the type through ShownFileSystem so the names agree.
 * ReadUdevProperties turns udev's record file into the map that VolumeKnownToUdev reads.
 */
#include "linux/device/volume_probe.h"

#include <blkid.h>

#include <cctype>
#include <fstream>
#include <memory>
#include <type_traits>

namespace brinlo::linux_port {
namespace {

// libblkid calls FAT "vfat" and tells which FAT in its version.
std::string ShownFileSystem(const std::string& type, const std::string& version) {
    // For vfat the version (such as "FAT32") is the name, and without one it is plain "FAT".
    if (type == "vfat") return version.empty() ? "FAT" : version;
    if (type == "exfat") return "exFAT";
    if (type == "ntfs") return "NTFS";
    return type;
}

std::string Value(blkid_probe probe, const char* name) {
    const char* data = nullptr;
    std::size_t length = 0;
    // A failed lookup or a null value gives an empty string.
    if (blkid_probe_lookup_value(probe, name, &data, &length) != 0 || data == nullptr) return {};
    // The length counts the closing zero.
    return std::string(data, length > 0 ? length - 1 : 0);
}

// udev escapes blanks and the like in a label as \xNN.
std::string Unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must lie inside the text: "A\x20B" becomes "A B", while a trailing "\x2"
        // is copied as it is.
        if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
            // With the loop's ++i, this moves past all four characters.
            i += 3;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

std::optional<FoundVolume> ProbeVolume(const std::string& path) {
    const std::unique_ptr<std::remove_pointer_t<blkid_probe>, void (*)(blkid_probe)> probe(
        blkid_new_probe_from_filename(path.c_str()), blkid_free_probe);
    if (!probe) return std::nullopt;
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(
        probe.get(), BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_VERSION);
    const int found = blkid_do_safeprobe(probe.get());
    // A probe error gives nothing, the same as a device that cannot be opened.
    if (found == -1) return std::nullopt;
    // 1: nothing there; -2: signatures of two kinds, which no tool trusts.
    if (found != 0) return FoundVolume{};
    return FoundVolume{ShownFileSystem(Value(probe.get(), "TYPE"), Value(probe.get(), "VERSION")),
                       Value(probe.get(), "LABEL")};
}

FoundVolume VolumeKnownToUdev(const std::map<std::string, std::string>& properties) {
    // A missing key gives an empty string, so a device udev knows nothing of yields an empty
    // FoundVolume.
    const auto value = [&](const char* name) {
        const auto found = properties.find(name);
        return found == properties.end() ? std::string{} : found->second;
    };
    return {ShownFileSystem(value("ID_FS_TYPE"), value("ID_FS_VERSION")),
            Unescaped(value("ID_FS_LABEL_ENC"))};
}

std::map<std::string, std::string> ReadUdevProperties(const std::string& record) {
    std::map<std::string, std::string> properties;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) {
        const std::size_t equals = line.find('=');
        // For "E:ID_FS_TYPE=vfat" the key is "ID_FS_TYPE" and the value "vfat". Other lines are
        // skipped, and emplace keeps the first of duplicate keys. A file that does not open yields
        // an empty map.
        if (!line.starts_with("E:") || equals == std::string::npos) continue;
        properties.emplace(line.substr(2, equals - 2), line.substr(equals + 1));
    }
    return properties;
}

}  // namespace brinlo::linux_port
