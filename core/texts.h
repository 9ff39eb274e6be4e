// Every text the user can read, in one place, as UTF-8. The message-box
// texts of the confirmation and the completion are the product's own and
// must not be reworded.
#pragma once

#include <string_view>

namespace brinlo::texts {

inline constexpr std::string_view kConfirmCaption = "请确认";
inline constexpr std::string_view kConfirmText =
    "请保证要创作的盘为fat32格式,确定要创建吗?\r\n"
    "创建时将会出现cmd窗体，请不要关闭";

inline constexpr std::string_view kDoneCaption = "系统提示";
inline constexpr std::string_view kDoneText = "制作成功，请将引导模式改为usb-hdd引导";

inline constexpr std::string_view kErrorCaption = "制作失败";

inline constexpr std::string_view kBadDrive = "盘符无效：请只输入一个盘符字母加冒号，例如 F:";
inline constexpr std::string_view kDriveMissing = "找不到盘符 {drive}，请插好U盘后重试。";
inline constexpr std::string_view kSystemDrive =
    "{drive} 是 Windows 所在的系统盘，不能制作成启动U盘。";
inline constexpr std::string_view kNoInstaller = "本程序没有内置 SYSLINUX 安装程序，无法制作。";
inline constexpr std::string_view kInstallerNotWritten =
    "无法把 SYSLINUX 安装程序写入 {path}，请检查U盘是否插好、是否写保护。";
inline constexpr std::string_view kStepNotStarted = "第 {step} 步（{what}）无法启动，制作已停止。";
inline constexpr std::string_view kStepFailed =
    "第 {step} 步（{what}）失败，退出码 {code}，制作已停止。";

// What each step does, for the failure message.
inline constexpr std::string_view kCopyFileWhat = "复制 {source} 到 {target}";
inline constexpr std::string_view kCopyFolderWhat = "复制文件夹 {source} 到 {target}";
inline constexpr std::string_view kInstallWhat = "在 {drive} 上安装 SYSLINUX 引导";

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
inline constexpr std::string_view kMenuReplaced =
    "U盘上的菜单模块 {file} 已换成安装程序自带的版本，并在它旁边放入了所需的库：{libraries}。";
inline constexpr std::string_view kMenuReplacedAlone =
    "U盘上的菜单模块 {file} 已换成安装程序自带的版本。";
inline constexpr std::string_view kListSeparator = "、";

}  // namespace brinlo::texts
