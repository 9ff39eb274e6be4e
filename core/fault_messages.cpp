/*
 * Turns the layout's tree faults into one translated message. DescribeFaults walks kFaultGroups in
 * their fixed order, collects the faults of each kind, renders up to five through FaultItem and
 * joins them with ListOf. It then puts the intro text before the groups that had any faults. Paths
 * are restyled for the platform by StyledPath, and DescribeMissing lists missing drive paths the
 * same way.
 */
#include "core/fault_messages.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/text_format.h"
#include "core/texts.h"
#include "core/translation.h"
#include "core/utf8.h"

namespace brinlo {
namespace {

constexpr std::size_t kNamedPerGroup = 5;

// Up to five items and the count of all.
std::string ListOf(const std::vector<std::string>& items, std::size_t count) {
    std::string joined;
    // At most five items are joined even if more are passed; count, not items.size(), gives the
    // total shown.
    for (std::size_t i = 0; i < items.size() && i < kNamedPerGroup; ++i) {
        if (i > 0) joined += Tr(texts::kItemSeparator);
        joined += items[i];
    }
    const std::string total = std::to_string(count);
    // When count exceeds five the kSomeItems text is chosen, otherwise kAllItems; both receive the
    // joined names and the total.
    return FormatText(count > kNamedPerGroup ? Tr(texts::kSomeItems) : Tr(texts::kAllItems),
                      {{"items", joined}, {"count", total}});
}

std::string_view NameReason(NameFault fault) {
    switch (fault) {
        case NameFault::kNone:
            break;
        case NameFault::kEmpty:
            return Tr(texts::kNameEmpty);
        case NameFault::kNotUtf8:
            return Tr(texts::kNameNotUtf8);
        case NameFault::kForbiddenCharacter:
            return Tr(texts::kNameForbiddenCharacter);
        case NameFault::kReservedDevice:
            return Tr(texts::kNameReservedDevice);
        case NameFault::kTrailingDotOrBlank:
            return Tr(texts::kNameTrailingDotOrBlank);
        case NameFault::kTooLong:
            return Tr(texts::kNameTooLong);
    }
    // kNone gives an empty reason.
    return {};
}

std::string FaultItem(const TreeFault& fault, const PathStyle& style) {
    const std::string path = PrintablePath(StyledPath(fault.path, style));
    switch (fault.kind) {
        case TreeFaultKind::kBadName:
            return FormatText(Tr(texts::kBadNameItem),
                              {{"path", path}, {"reason", NameReason(fault.name_fault)}});
        case TreeFaultKind::kClash:
            // An empty other marks a clash with what the drive already holds, which has its own
            // wording.
            if (fault.other.empty())
                return FormatText(Tr(texts::kClashOnDriveItem), {{"path", path}});
            return FormatText(
                Tr(texts::kClashItem),
                {{"path", path}, {"other", PrintablePath(StyledPath(fault.other, style))}});
        case TreeFaultKind::kLinkOutside:
            // The link's target is printed as given, not restyled for the platform.
            return FormatText(Tr(texts::kLinkItem),
                              {{"path", path}, {"target", PrintablePath(fault.other)}});
        default:
            return FormatText(Tr(texts::kPathItem), {{"path", path}});
    }
}

struct FaultGroup {
    TreeFaultKind kind;
    std::string_view text;
    // A clash with what the target already holds (no second name in the
    // tree) is no name FAT would merge: it has a group of its own.
    bool on_target = false;
};

constexpr std::array kFaultGroups{
    FaultGroup{TreeFaultKind::kMissingPart, texts::kFaultMissingPart},
    FaultGroup{TreeFaultKind::kBadName, texts::kFaultBadName},
    FaultGroup{TreeFaultKind::kClash, texts::kFaultClash},
    FaultGroup{TreeFaultKind::kClash, texts::kFaultKindOnTarget, true},
    FaultGroup{TreeFaultKind::kTooLarge, texts::kFaultTooLarge},
    FaultGroup{TreeFaultKind::kPathTooLong, texts::kFaultPathTooLong},
    FaultGroup{TreeFaultKind::kNotFileOrFolder, texts::kFaultNotFileOrFolder},
    FaultGroup{TreeFaultKind::kUnreadable, texts::kFaultUnreadable},
    FaultGroup{TreeFaultKind::kLinkOutside, texts::kFaultLinkOutside},
};

}  // namespace

std::string StyledPath(std::string_view path, const PathStyle& style) {
    std::string out;
    // Only drive paths, which start with '/', get the prefix. With "F:" and '\', "/ldlinux.sys"
    // becomes "F:\ldlinux.sys" and "server/a.txt" becomes "server\a.txt".
    if (path.starts_with('/')) out = style.drive_prefix;
    out.append(path);
    if (style.separator != '/') std::ranges::replace(out, '/', style.separator);
    return out;
}

std::string DescribeFaults(const std::vector<TreeFault>& faults, const PathStyle& style) {
    std::string message;
    for (const FaultGroup& group : kFaultGroups) {
        std::vector<std::string> items;
        std::size_t count = 0;
        for (const TreeFault& fault : faults) {
            if (fault.kind != group.kind) continue;
            // A clash goes to the group whose on_target matches whether other is empty, so each
            // clash lands in exactly one of the two clash groups.
            if (fault.kind == TreeFaultKind::kClash && fault.other.empty() != group.on_target) {
                continue;
            }
            // Every matching fault is counted, but only the first five are rendered.
            if (++count <= kNamedPerGroup) items.push_back(FaultItem(fault, style));
        }
        if (count == 0) continue;
        message += '\n';
        message += FormatText(Tr(group.text), {{"list", ListOf(items, count)}});
    }
    // With no faults the result is empty, intro included.
    if (message.empty()) return {};
    return std::string(Tr(texts::kFaultsIntro)) + message;
}

std::string NamedPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < paths.size() && i < kNamedPerGroup; ++i) {
        // These paths are printed as given, without StyledPath.
        items.push_back(FormatText(Tr(texts::kPathItem), {{"path", PrintablePath(paths[i])}}));
    }
    return ListOf(items, paths.size());
}

std::string DescribeMissing(const std::vector<std::string>& paths) {
    // No paths give an empty message rather than an empty list.
    if (paths.empty()) return {};
    return FormatText(Tr(texts::kMissingOnDrive), {{"list", NamedPaths(paths)}});
}

}  // namespace brinlo
