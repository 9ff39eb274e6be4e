// The texts of the boot chain as each loader resolves its names, in the
// program's own language; the Linux tool's English is in linux/po/en.po.
#pragma once

#include <string_view>

namespace brinlo::texts {

// Appended to the missing-menu warning; {places} is the menu's candidate paths, joined in search
// order.
inline constexpr std::string_view kLoaderLooksIn = "SYSLINUX 会依次在 {places} 找它。";
// Heads the missing-includes warning; one kIncludeLine follows for each including file.
inline constexpr std::string_view kIncludesMissing =
    "以下配置文件不会出现在U盘上，其中的菜单项和设置都不会被读到：";
// {file} holds every missing file included from {from}, joined together.
inline constexpr std::string_view kIncludeLine = "{file}（由 {from} 引用）";
inline constexpr std::string_view kKernelsRunOtherwise =
    "以下菜单项的 KERNEL 文件按扩展名不会作为 Linux 内核启动：";
// {how} is one of the five kRunsAs phrases below, chosen by the file's extension.
inline constexpr std::string_view kKernelRunsLine = "{label}：{file}，{how}";
inline constexpr std::string_view kRunsAsBootSector = "将作为引导扇区运行";
inline constexpr std::string_view kRunsAsPxe = "将作为 PXE 网络启动程序运行";
inline constexpr std::string_view kRunsAsModule = "将作为 COM32 模块运行";
inline constexpr std::string_view kRunsAsDiskImage = "将作为软盘映像启动";
inline constexpr std::string_view kRunsAsComboot = "将作为 COMBOOT 程序运行";
// Frames a reachability refusal; {reason} is one of the four phrases that follow, and {config} is
// the configuration's drive path.
inline constexpr std::string_view kUnreachable =
    "从U盘根目录的 {config} 出发，SYSLINUX 既找不到能显示的菜单，也找不到能启动的内核："
    "{reason}";
inline constexpr std::string_view kUnreachableNoConfig = "{config} 不会出现在U盘上";
inline constexpr std::string_view kUnreachableNothing = "配置文件中没有菜单，也没有可启动的菜单项";
inline constexpr std::string_view kUnreachableAllMissing =
    "菜单模块 {menu} 找不到，{count} 个菜单项要用的文件也都不在U盘上";
inline constexpr std::string_view kUnreachableNoEntries =
    "配置文件没有菜单，{count} 个菜单项要用的文件也都不在U盘上";

// Joined by NameFirmwares in this order to fill {firmwares} in the refusals.
inline constexpr std::string_view kFirmwareBios = "BIOS（传统模式）";
inline constexpr std::string_view kFirmwareUefi64 = "64 位 UEFI";
inline constexpr std::string_view kFirmwareUefi32 = "32 位 UEFI";
// {reason} comes from WhyNothingStarts, and {config} is the configuration as ConfigShown names it,
// else its drive path.
inline constexpr std::string_view kDefaultStartsNothing =
    "在 {firmwares} 下，默认菜单项 {entry} 启动不了内核：{reason}。请修改 {config}，"
    "让默认菜单项指向U盘上能在这种固件下启动的内核，并放齐它要的文件；U盘没有改动。";
inline constexpr std::string_view kTimeoutStartsNothing =
    "在 {firmwares} 下，等待超时后 SYSLINUX 运行的 ONTIMEOUT {entry} 启动不了内核：{reason}。"
    "请修改 {config}，让 ONTIMEOUT 指向U盘上能在这种固件下启动的内核，并放齐它要的文件；"
    "U盘没有改动。";
inline constexpr std::string_view kMenuStartsNothing =
    "在 {firmwares} 下，SYSLINUX 的菜单启动不了内核：{reason}。请修改 {config}，"
    "让菜单项指向U盘上的内核，并放齐它要的文件；U盘没有改动。";
inline constexpr std::string_view kDefaultNoLabels =
    "菜单 {menu} 里没有一个 LABEL 菜单项，SYSLINUX 会停在“Initial menu has no LABEL "
    "entries!”";
// Appended to kDefaultNoLabels, opening with a separator so that the two read as one clause.
inline constexpr std::string_view kDefaultIncludesLost =
    "；它引用的 {files} 找不到：相对的名字从 {folder} 找起，请写从U盘根目录起的完整路径";
inline constexpr std::string_view kDefaultFileMissing =
    "{file} 不会出现在U盘上（SYSLINUX 在 {path} 找它）";
inline constexpr std::string_view kDefaultEfiApplication =
    "{file} 是 EFI 应用程序，不是 Linux 内核，SYSLINUX 在 BIOS 和 UEFI 下都不能从 KERNEL "
    "行启动它";
inline constexpr std::string_view kDefaultNotKernel =
    "{file} 不是 Linux 内核（没有引导扇区签名），SYSLINUX 会报“Invalid boot magic”";
// {firmwares} names the firmwares that the refusal concerns.
inline constexpr std::string_view kDefaultWrongFirmware =
    "{file} 的内核头没有为 {firmwares} 声明入口，它只能在别的固件下启动";

}  // namespace brinlo::texts
