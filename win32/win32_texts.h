// The Windows program's own texts, in UTF-8, beside the shared ones in
// core/texts.h. The confirmation is the product's own and must not be
// reworded.
#pragma once

#include <string_view>

namespace brinlo::win32::texts {

inline constexpr std::string_view kConfirmText =
    "请保证要创作的盘为fat32格式,确定要创建吗?\r\n"
    "创建时将会出现cmd窗体，请不要关闭";

inline constexpr std::string_view kBadDrive = "盘符无效：请只输入一个盘符字母加冒号，例如 F:";
inline constexpr std::string_view kDriveMissing = "找不到盘符 {drive}，请插好U盘后重试。";
inline constexpr std::string_view kSystemDrive =
    "{drive} 是 Windows 所在的系统盘，不能制作成启动U盘。";
inline constexpr std::string_view kNoInstaller = "本程序没有内置 SYSLINUX 安装程序，无法制作。";
inline constexpr std::string_view kInstallerNotWritten =
    "无法把 SYSLINUX 安装程序写入 {path}，请检查U盘是否插好、是否写保护。";
inline constexpr std::string_view kDriveBusy =
    "盘符 {drive} 正在由另一个制作程序写入，请等它结束后再试。";
inline constexpr std::string_view kRunningFromTarget =
    "本程序正从 {drive} 上运行。请把程序和 isolinux、server、linux 文件夹放到别的盘上，再制作 "
    "{drive}。";
inline constexpr std::string_view kSourceHint =
    "请把本程序放在 isolinux、server、linux 三个文件夹所在的文件夹中（现在是 {folder}）。";
inline constexpr std::string_view kFreeUnknown = "无法读出 {drive} 的可用空间：{reason}";
// The system's own words, after a message that says what failed.
inline constexpr std::string_view kSystemReason = "系统说明：{reason}";

}  // namespace brinlo::win32::texts
