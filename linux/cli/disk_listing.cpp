/*
 * Renders the disk inventory in two forms: text for a person, one line per disk followed by its
 * indented partitions, and a JSON document in plain ASCII with the same facts. Both end with a
 * suggested next command, which NextCommand takes from the first free disk that is USB or
 * removable. Shared helpers choose the name to type, quote it for a shell and escape text for
 * JSON, so both forms name devices the same way.
 */
#include "linux/cli/disk_listing.h"

#include <algorithm>
#include <cctype>

#include "core/byte_units.h"
#include "core/fault_messages.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "core/utf8.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {
namespace {

// An empty list gives an empty string.
std::string Joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += separator;
        out += item;
    }
    return out;
}

std::string PrintableList(const std::vector<std::string>& items) {
    std::vector<std::string> shown;
    for (const std::string& item : items) shown.push_back(PrintablePath(item));
    return Joined(shown, Tr(texts::kListSeparator));
}

// The name to type: the stable one where udev gives it.
const std::string& TypedName(const ListedVolume& volume) {
    return volume.stable_name.empty() ? volume.device : volume.stable_name;
}

// A volume whose contents could not be read never counts as FAT.
bool HoldsFat(const ListedVolume& volume) {
    return volume.found && volume.found->file_system.starts_with("FAT");
}

// A name as a shell takes it: quoted when it holds anything but the
// characters of device names.
std::string ShellWord(const std::string& word) {
    // Example: /dev/sdb1 stays bare, while a name with a space is wrapped in single quotes; each
    // single quote inside becomes '\'' (close, escaped quote, reopen), which a POSIX shell reads
    // back as one quote.
    const bool plain = std::ranges::all_of(word, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("/_.:+,=@%-#").find(c) != std::string_view::npos;
    });
    if (plain) return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string NameColumn(const ListedVolume& volume) {
    // Without a stable name only the device is shown; otherwise the device comes first and the
    // stable name follows after two spaces.
    if (volume.stable_name.empty()) return volume.device;
    return volume.device + "  " + PrintablePath(volume.stable_name);
}

// File system and label of a partition, or of a disk without partitions.
void AddContents(const ListedVolume& volume, std::vector<std::string>& details) {
    // Three cases: nothing known about the contents, known to hold no file system, or a file
    // system name followed by its label when it has one.
    if (!volume.found) {
        details.emplace_back(Tr(texts::kListContentsUnknown));
    } else if (volume.found->file_system.empty()) {
        details.emplace_back(Tr(texts::kListNoFileSystem));
    } else {
        details.push_back(PrintablePath(volume.found->file_system));
        if (!volume.found->label.empty()) {
            details.push_back(
                FormatText(Tr(texts::kListLabel), {{"label", PrintablePath(volume.found->label)}}));
        }
    }
}

void AddMounts(const ListedVolume& volume, std::vector<std::string>& details) {
    if (volume.mount_points.empty()) {
        details.emplace_back(Tr(texts::kListNotMounted));
    } else {
        details.push_back(FormatText(Tr(texts::kListMountedOn),
                                     {{"mount_points", PrintableList(volume.mount_points)}}));
    }
}

std::string Line(const std::string& name, const std::vector<std::string>& details) {
    return FormatText(
        Tr(texts::kListLine),
        {{"name", name}, {"details", Joined(details, Tr(texts::kListDetailSeparator))}});
}

std::string DiskLine(const ListedDisk& disk) {
    std::vector<std::string> details;
    // A loop device is described by its backing file in place of a model.
    if (!disk.backing_file.empty()) {
        details.push_back(
            FormatText(Tr(texts::kListLoop), {{"file", PrintablePath(disk.backing_file)}}));
    } else {
        details.push_back(disk.info.model.empty() ? std::string(Tr(texts::kUnknownModel))
                                                  : PrintablePath(disk.info.model));
    }
    details.push_back(FormatBytes(disk.bytes));
    details.emplace_back(Tr(disk.info.removable ? texts::kRemovable : texts::kNotRemovable));
    if (disk.info.usb) details.emplace_back(Tr(texts::kListUsb));
    if (!disk.info.serial.empty()) {
        details.push_back(
            FormatText(Tr(texts::kListSerial), {{"serial", PrintablePath(disk.info.serial)}}));
    }
    // Only a disk without partitions shows its contents itself; otherwise each partition line
    // shows its own.
    if (disk.partitions.empty()) AddContents(disk, details);
    // A free disk adds nothing here; each other use states why the disk is not a target.
    switch (disk.use) {
        case DiskUse::kFree:
            break;
        case DiskUse::kSystem:
            details.emplace_back(Tr(texts::kListSystemDisk));
            break;
        case DiskUse::kMounted:
            details.push_back(FormatText(Tr(texts::kListMountedDisk),
                                         {{"mount_points", PrintableList(disk.mount_points)}}));
            break;
        case DiskUse::kReadOnly:
            details.emplace_back(Tr(texts::kListReadOnly));
            break;
    }
    return Line(NameColumn(disk), details);
}

std::string PartitionLine(const ListedPartition& partition) {
    std::vector<std::string> details{FormatBytes(partition.bytes)};
    AddContents(partition, details);
    AddMounts(partition, details);
    // Partition lines are indented two spaces under their disk.
    return "  " + Line(NameColumn(partition), details);
}

// JSON in ASCII: a terminal or a pipe in another character set cannot
// garble it, and bytes that are no UTF-8 become U+FFFD.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    const auto escape = [&out](char32_t code) {
        constexpr std::string_view kHex = "0123456789abcdef";
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = DecodeUtf8(text, pos);
        pos += c.length;
        // An invalid sequence is replaced by U+FFFD and skipped by the length the decoder reports.
        const char32_t code = c.valid ? c.code : U'\uFFFD';
        if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code >= 0x20 && code < 0x7F) {
            out += static_cast<char>(code);
        } else if (code >= 0x10000) {
            const char32_t rest = code - 0x10000;
            escape(0xD800 + (rest >> 10));
            escape(0xDC00 + (rest & 0x3FF));
        } else {
            escape(code);
        }
    }
    return out + "\"";
}

// An empty text is written as null, so a missing model, serial or stable name reads as absent
// rather than as an empty string.
std::string JsonOrNull(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

std::string JsonList(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    for (const std::string& item : items) quoted.push_back(JsonString(item));
    std::string out = "[";
    out += Joined(quoted, ", ");
    return out + "]";
}

// The fields a disk and a partition share.
std::string JsonVolume(const ListedVolume& volume) {
    const bool known = volume.found.has_value();
    // When the contents are unknown, both file_system and label are null; when they are known, an
    // empty label is written as an empty string rather than null.
    return "\"device\": " + JsonString(volume.device) +
           ", \"stable_name\": " + JsonOrNull(volume.stable_name) +
           ", \"bytes\": " + std::to_string(volume.bytes) +
           ", \"file_system\": " + (known ? JsonString(volume.found->file_system) : "null") +
           ", \"label\": " + (known ? JsonString(volume.found->label) : "null") +
           ", \"mount_points\": " + JsonList(volume.mount_points);
}

// kFree gives null, since a free disk has no reason against it; the other uses give their reason
// already quoted for insertion into JSON.
std::string_view UseWord(DiskUse use) {
    switch (use) {
        case DiskUse::kFree:
            break;
        case DiskUse::kSystem:
            return "\"system\"";
        case DiskUse::kMounted:
            return "\"mounted\"";
        case DiskUse::kReadOnly:
            return "\"read-only\"";
    }
    return "null";
}

std::string JsonDisk(const ListedDisk& disk) {
    std::vector<std::string> partitions;
    for (const ListedPartition& partition : disk.partitions) {
        std::string item = "{";
        item += JsonVolume(partition);
        item += ", \"number\": " + std::to_string(partition.number) + "}";
        partitions.push_back(std::move(item));
    }
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    std::string out = "{";
    out += JsonVolume(disk);
    out += ", \"model\": " + JsonOrNull(disk.info.model);
    out += ", \"serial\": " + JsonOrNull(disk.info.serial);
    out += ", \"backing_file\": " + JsonOrNull(disk.backing_file);
    out += std::string(", \"removable\": ") + flag(disk.info.removable);
    out += std::string(", \"usb\": ") + flag(disk.info.usb);
    out += std::string(", \"read_only\": ") + flag(disk.info.read_only);
    // target and not_a_target carry the same fact twice: true with null, or false with the reason.
    out += std::string(", \"target\": ") + flag(disk.use == DiskUse::kFree);
    out += ", \"not_a_target\": ";
    out += UseWord(disk.use);
    out += ",\n     \"partitions\": [";
    out += Joined(partitions, ",\n      ");
    return out + "]}";
}

}  // namespace

// Takes the first free disk that is USB or removable. If the disk holds FAT itself, or has a FAT
// partition (the first one found), the command writes there; otherwise it suggests --format,
// adding --force when the disk is not marked removable. The result is empty when no disk
// qualifies.
std::string NextCommand(const std::vector<ListedDisk>& disks) {
    const auto likely = std::ranges::find_if(disks, [](const ListedDisk& disk) {
        return disk.use == DiskUse::kFree && (disk.info.usb || disk.info.removable);
    });
    if (likely == disks.end()) return {};
    if (HoldsFat(*likely)) return "brinlo-usb " + ShellWord(TypedName(*likely));
    const auto fat = std::ranges::find_if(likely->partitions, HoldsFat);
    if (fat != likely->partitions.end()) return "brinlo-usb " + ShellWord(TypedName(*fat));
    // --format lays out only disks the kernel marks removable unless forced.
    return std::string("brinlo-usb --format ") + (likely->info.removable ? "" : "--force ") +
           ShellWord(TypedName(*likely));
}

std::string DiskListingText(const std::vector<ListedDisk>& disks) {
    std::string text;
    for (const ListedDisk& disk : disks) {
        text += DiskLine(disk) + '\n';
        for (const ListedPartition& partition : disk.partitions)
            text += PartitionLine(partition) + '\n';
    }
    const std::string next = NextCommand(disks);
    // The command is passed through PrintablePath for the terminal, while the JSON form gets it
    // escaped by JsonString instead.
    text += next.empty() ? std::string(Tr(texts::kListNoStick))
                         : FormatText(Tr(texts::kListNext), {{"command", PrintablePath(next)}});
    return text + '\n';
}

std::string DiskListingJson(const std::vector<ListedDisk>& disks) {
    std::vector<std::string> items;
    for (const ListedDisk& disk : disks) items.push_back(JsonDisk(disk));
    // next is null when no disk qualifies, and the document ends with a newline.
    return "{\"disks\": [\n    " + Joined(items, ",\n    ") +
           "],\n \"next\": " + JsonOrNull(NextCommand(disks)) + "}\n";
}

}  // namespace brinlo::linux_port
