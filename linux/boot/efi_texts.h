// The texts of the UEFI half of the drive, in the program's own language;
// their English is in po/en.po.
#pragma once

#include <string_view>

namespace brinlo::linux_port::texts {

// {path} is the file Missing names; the text points to the syslinux-efi package and to --no-efi.
inline constexpr std::string_view kEfiLoaderMissing =
    "找不到 EFI 引导所需的 {path}（软件包 syslinux-efi）。请安装它，"
    "或加 --no-efi 只做 BIOS 启动的U盘。";
// {reason} is the system error text from OwnedFile::Write.
inline constexpr std::string_view kEfiConfigNotWritten = "无法写出 EFI 引导的配置文件：{reason}";
// {modules} is the joined module names, {folder} the build's modules directory.
inline constexpr std::string_view kEfiModulesMissing =
    "配置文件运行的模块 {modules} 在 {folder} 中没有 EFI 版本，在 UEFI 下会无法加载。";
// CheckKernels follows this heading with one kEfiKernelLine per kernel, each on a new line.
inline constexpr std::string_view kEfiKernelsWithoutStub =
    "以下内核的内核头没有为写入的 UEFI 引导声明入口，在 UEFI 下不会启动，只能用 BIOS 启动：";
inline constexpr std::string_view kEfiKernelLine = "  {label}：{file}";
// {files} lists the foreign names, {replaced} the planned files already present.
inline constexpr std::string_view kEfiForeignLoader =
    "目标上的 /EFI/BOOT 属于另一个引导程序（{files}）。UEFI 将改为启动本U盘的菜单："
    "{replaced} 会被替换，其余文件保持原样。";
// {notes} follows {firmwares} directly, which is why each note text starts with its own separator.
inline constexpr std::string_view kBootsUnder = "可启动的固件：{firmwares}{notes}。";
inline constexpr std::string_view kUefiSecureBootOff =
    "{uefi}（须关闭安全启动，写入的 EFI 引导程序没有签名）";
// Used when no firmware is both written and started.
inline constexpr std::string_view kNoFirmware = "没有";
inline constexpr std::string_view kNotBiosWithoutBootCode =
    "；BIOS 不能启动：磁盘的 MBR 没有引导代码（加 --mbr 写入）";
inline constexpr std::string_view kNoEfiAsAsked = "；按 --no-efi 没有写入 EFI 引导";
inline constexpr std::string_view kDefaultNotUnder = "；默认菜单项的内核不能在 {firmwares} 下启动";
inline constexpr std::string_view kOthersBiosOnly = "；菜单项 {kernels} 的内核只能用 BIOS 启动";

}  // namespace brinlo::linux_port::texts
