// The texts of the menu modules put where the loader looks outside the
// root, in the program's own language; their English is in po/en.po.
#pragma once

#include <string_view>

namespace brinlo::linux_port::texts {

inline constexpr std::string_view kMenuPlaced =
    "配置文件启动的菜单模块 {file} {found}；已在 SYSLINUX 找它们的位置改放安装程序自带的 "
    "{modules}，来源中的副本保持原样。";
inline constexpr std::string_view kLibrariesPlaced =
    "菜单模块 {file} 需要的库不在 SYSLINUX 的搜索路径上，已从安装程序自带的同一套模块放到 "
    "SYSLINUX 找它们的位置：{libraries}。";

}  // namespace brinlo::linux_port::texts
