// What the FAT reader tells the user when a volume cannot be read, in UTF-8.
#pragma once

#include <string_view>

namespace brinlo::linux_port::texts {

// {path} names the image or device, and {reason} says why it could not be opened or read.
inline constexpr std::string_view kFatCannotOpen = "无法打开 {path}：{reason}";
inline constexpr std::string_view kFatCannotRead = "无法读取 {path}：{reason}";
// {at} is the read position the file ended before.
inline constexpr std::string_view kFatUnexpectedEnd = "文件在读取位置 {at} 之前就结束了";
inline constexpr std::string_view kFatNotImage = "{path} 既不是镜像文件，也不是块设备。";
// {reason} takes one of the boot-sector texts below; {offset} is where on {path} the volume was
// looked for.
inline constexpr std::string_view kFatNotFat =
    "{path}（偏移 {offset}）不是 FAT 文件系统：{reason}。";
// The volume's {bytes} from {offset} run past the {size} of the file or device, and the text warns
// that the image may be incomplete.
inline constexpr std::string_view kFatBeyondEnd =
    "{path} 上的 FAT 文件系统（偏移 {offset}，{bytes} 字节）超出了文件或设备的末尾（{size} "
    "字节），镜像可能不完整。";

// Why a boot sector is not taken for FAT (the {reason} above).
inline constexpr std::string_view kFatTooShort = "不足一个扇区";
// The sector lacks the FAT jump instruction or the 55 AA mark.
inline constexpr std::string_view kFatNoSignature = "引导扇区没有 FAT 的跳转指令或 55 AA 标记";
inline constexpr std::string_view kFatBadSectorSize = "每扇区字节数 {value} 无效";
inline constexpr std::string_view kFatBadClusterSize = "每簇扇区数 {value} 无效";
inline constexpr std::string_view kFatNoReserved = "保留扇区数或 FAT 表个数为 0";
inline constexpr std::string_view kFatBadSizes = "FAT 表或总扇区数与卷的布局不符";
inline constexpr std::string_view kFatBadRootEntries = "根目录项数 {value} 与 FAT 类型不符";
inline constexpr std::string_view kFatBadActiveFat = "当前使用的 FAT 表编号 {value} 不存在";
inline constexpr std::string_view kFatSmallFat = "FAT 表容纳不下全部 {value} 个簇";
inline constexpr std::string_view kFatBadRootCluster = "根目录起始簇 {value} 无效";

// {reason} for a file or folder takes one of the cluster-chain or folder texts that follow.
inline constexpr std::string_view kFatFileBroken = "文件 {file} 已损坏：{reason}。";
inline constexpr std::string_view kFatFolderBroken = "文件夹 {folder} 已损坏：{reason}。";
// Why a cluster chain is broken (the {reason} above).
inline constexpr std::string_view kFatChainLoop = "簇链形成了循环";
inline constexpr std::string_view kFatChainOutside = "簇链指向卷外的簇 {value}";
inline constexpr std::string_view kFatChainFree = "簇链中的簇 {value} 在 FAT 中标为空闲";
inline constexpr std::string_view kFatChainBad = "簇链中的簇 {value} 在 FAT 中标为坏簇";
inline constexpr std::string_view kFatChainShort = "簇链只有 {value} 字节，比文件大小短";
// Folders with more than 65536 directory entries are refused.
inline constexpr std::string_view kFatFolderTooBig = "文件夹超过 65536 个目录项";
// A folder that points back to one already read is reported as a directory cycle.
inline constexpr std::string_view kFatFolderCycle = "它指回了已经读过的文件夹（目录循环）";
inline constexpr std::string_view kFatFolderNoCluster = "文件夹没有起始簇";

// The three lookup texts: the path is not found, is not a folder, or is a folder where a file was
// asked for.
inline constexpr std::string_view kFatNotFound = "FAT 卷上找不到 {path}。";
inline constexpr std::string_view kFatNotFolder = "{path} 不是文件夹。";
inline constexpr std::string_view kFatNotFile = "{path} 是文件夹，不是文件。";

}  // namespace brinlo::linux_port::texts
