// The texts of the boot chain as each loader resolves its names, in the
// program's own language; the Linux tool's English is in linux/po/en.po.
#pragma once

#include <string_view>

namespace brinlo::texts {

inline constexpr std::string_view kLoaderLooksIn = "SYSLINUX 会依次在 {places} 找它。";
inline constexpr std::string_view kIncludesMissing =
    "以下配置文件不会出现在U盘上，其中的菜单项和设置都不会被读到：";
inline constexpr std::string_view kIncludeLine = "{file}（由 {from} 引用）";
inline constexpr std::string_view kKernelsRunOtherwise =
    "以下菜单项的 KERNEL 文件按扩展名不会作为 Linux 内核启动：";
inline constexpr std::string_view kKernelRunsLine = "{label}：{file}，{how}";
inline constexpr std::string_view kRunsAsBootSector = "将作为引导扇区运行";
inline constexpr std::string_view kRunsAsPxe = "将作为 PXE 网络启动程序运行";
inline constexpr std::string_view kRunsAsModule = "将作为 COM32 模块运行";
inline constexpr std::string_view kRunsAsDiskImage = "将作为软盘映像启动";
inline constexpr std::string_view kRunsAsComboot = "将作为 COMBOOT 程序运行";
inline constexpr std::string_view kUnreachable =
    "从U盘根目录的 {config} 出发，SYSLINUX 既找不到能显示的菜单，也找不到能启动的内核："
    "{reason}";
inline constexpr std::string_view kUnreachableNoConfig = "{config} 不会出现在U盘上";
inline constexpr std::string_view kUnreachableNothing = "配置文件中没有菜单，也没有可启动的菜单项";
inline constexpr std::string_view kUnreachableAllMissing =
    "菜单模块 {menu} 找不到，{count} 个菜单项要用的文件也都不在U盘上";
inline constexpr std::string_view kUnreachableNoEntries =
    "配置文件没有菜单，{count} 个菜单项要用的文件也都不在U盘上";

}  // namespace brinlo::texts
