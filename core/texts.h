// The texts both front ends show, in one place, as UTF-8. The completion
// message is the product's own and must not be reworded. Each platform
// keeps its own texts beside its code (win32/win32_texts.h,
// linux/linux_texts.h), the confirmation question among them.
#pragma once

#include <string_view>

namespace brinlo::texts {

inline constexpr std::string_view kConfirmCaption = "请确认";

inline constexpr std::string_view kDoneCaption = "系统提示";
inline constexpr std::string_view kDoneText = "制作成功，请将引导模式改为usb-hdd引导";

inline constexpr std::string_view kErrorCaption = "制作失败";
inline constexpr std::string_view kWarningCaption = "请注意";

inline constexpr std::string_view kStepNotStarted = "第 {step} 步（{what}）无法启动，制作已停止。";
inline constexpr std::string_view kStepFailed =
    "第 {step} 步（{what}）失败，退出码 {code}，制作已停止。";
// The command said it succeeded, but reading the drive back disagreed.
inline constexpr std::string_view kStepUnverified =
    "第 {step} 步（{what}）报告成功，但读回U盘后发现结果不完整，制作已停止。";

// What each step does, for the failure message.
inline constexpr std::string_view kCopyFileWhat = "复制 {source} 到 {target}";
inline constexpr std::string_view kCopyFolderWhat = "复制文件夹 {source} 到 {target}";
inline constexpr std::string_view kInstallWhat = "在 {drive} 上安装 SYSLINUX 引导";

inline constexpr std::string_view kNoSpace =
    "{target} 空间不足：按 FAT 的簇计算，需要 {needed}，只有 {free} 可用。";
inline constexpr std::string_view kNoSpaceNewVolume =
    "{target}（{size}）放不下这些文件：按 FAT 的簇计算需要 {needed}，新建的 FAT32 "
    "卷的数据区只能容纳 "
    "{capacity}。请指定更大的大小或更大的磁盘。";

// What stands in the way of copying the source folder to a FAT drive,
// one line per kind of fault.
inline constexpr std::string_view kFaultsIntro = "制作前检查发现以下问题，请处理后重试：";
inline constexpr std::string_view kFaultMissingPart = "缺少文件夹或文件：{list}";
inline constexpr std::string_view kFaultBadName = "FAT 不能保存的文件名：{list}";
inline constexpr std::string_view kFaultClash =
    "在 FAT 上会重名（FAT 不分大小写，也不计名称末尾的点和空格）：{list}";
inline constexpr std::string_view kFaultKindOnTarget =
    "目标上已有同名的文件夹或文件，而要写入的正好是另一种（文件夹处要写文件，或反过来）：{list}";
inline constexpr std::string_view kFaultTooLarge = "文件超过 4 GiB（FAT32 单个文件上限）：{list}";
inline constexpr std::string_view kFaultPathTooLong =
    "路径太长，请缩短文件夹或文件名，或把源文件夹放到更短的路径下：{list}";
inline constexpr std::string_view kFaultNotFileOrFolder =
    "不是普通文件或文件夹（如管道、设备、套接字、失效或循环的链接）：{list}";
inline constexpr std::string_view kFaultLinkOutside =
    "指向源文件夹之外的链接（确实要复制它们所指的内容，请加 --follow-links）：{list}";
inline constexpr std::string_view kLinkItem = "{path}（指向 {target}）";
inline constexpr std::string_view kFaultUnreadable = "无法读取，请检查权限：{list}";

inline constexpr std::string_view kPathItem = "“{path}”";
inline constexpr std::string_view kBadNameItem = "“{path}”（{reason}）";
inline constexpr std::string_view kClashItem = "“{path}”与“{other}”";
inline constexpr std::string_view kClashOnDriveItem = "“{path}”（U盘上已有同名的文件或文件夹）";
inline constexpr std::string_view kItemSeparator = "、";
inline constexpr std::string_view kAllItems = "{items}（共 {count} 个）";
inline constexpr std::string_view kSomeItems = "{items} 等共 {count} 个";

// Why FAT cannot hold a name.
inline constexpr std::string_view kNameEmpty = "名称为空";
inline constexpr std::string_view kNameNotUtf8 = "名称不是有效的 UTF-8 编码";
inline constexpr std::string_view kNameForbiddenCharacter = "含有 \" * / : < > ? \\ | 或控制字符";
inline constexpr std::string_view kNameReservedDevice =
    "是 Windows 保留的设备名，如 CON、NUL、COM1";
inline constexpr std::string_view kNameTrailingDotOrBlank = "以点或空格结尾";
inline constexpr std::string_view kNameTooLong = "名称超过 255 个字符";

// The check after copying.
inline constexpr std::string_view kMissingOnDrive = "复制后检查U盘，以下项目缺少或不完整：{list}";

// The check of the boot chain before writing: the menu module the
// configuration starts and the files its entries boot.
inline constexpr std::string_view kMenuIsElf =
    "{file} 是新版 SYSLINUX（5.x/6.x）的 ELF 模块，本程序携带的 SYSLINUX 3.82 无法运行它，"
    "U盘启动后只会停在 boot: 提示符，不会出现菜单。请换用 SYSLINUX 3.x 配套的菜单模块后再制作。";
inline constexpr std::string_view kMenuIsEmpty =
    "{file} 是空文件（0 字节），启动时无法显示菜单。请检查源文件是否完整后再制作。";
inline constexpr std::string_view kMenuIsUnknown =
    "{file} 不是 SYSLINUX 能运行的菜单模块（既不是 COM32 模块，也不是 ELF 模块），"
    "启动时无法显示菜单。请检查该文件是否损坏。";
inline constexpr std::string_view kMenuMissing =
    "配置文件要用的菜单模块 {file} 不会出现在U盘上，启动时将无法显示菜单。";
inline constexpr std::string_view kLibrariesMissing =
    "菜单模块 {file} 需要的库 {libraries} 不会出现在U盘上，启动时将无法显示菜单。";
inline constexpr std::string_view kBootFilesMissing =
    "以下菜单项要用的文件不会出现在U盘上，选择这些菜单项将无法启动：";
inline constexpr std::string_view kBootFileLine = "{label}：{file}";
inline constexpr std::string_view kBootFilesMore = "……共 {count} 处缺失。";
inline constexpr std::string_view kListSeparator = "、";

}  // namespace brinlo::texts
