// The FAT engine's texts, in UTF-8: what it says when a volume cannot be
// read or written. Each is shown through Tr(); the Linux tool's English is
// in linux/po/en.po.
#pragma once

#include <string_view>

namespace brinlo::fat::texts {

// Reading a FAT volume back.
inline constexpr std::string_view kFatCannotOpen = "无法打开 {path}：{reason}";
// {path} is the target and {reason} the explanation of the failed read, as for kFatCannotOpen.
inline constexpr std::string_view kFatCannotRead = "无法读取 {path}：{reason}";
// {at} is the byte position a read was meant to reach when the file ran out.
inline constexpr std::string_view kFatUnexpectedEnd = "文件在读取位置 {at} 之前就结束了";
// Shown when the path is neither an image file nor a block device.
inline constexpr std::string_view kFatNotImage = "{path} 既不是镜像文件，也不是块设备。";
// {offset} is where the volume was looked for, and {reason} is one of the boot-sector reasons
// below.
inline constexpr std::string_view kFatNotFat =
    "{path}（偏移 {offset}）不是 FAT 文件系统：{reason}。";
// Compares the volume's {bytes} with the {size} of the file or device and warns that the image may
// be incomplete.
inline constexpr std::string_view kFatBeyondEnd =
    "{path} 上的 FAT 文件系统（偏移 {offset}，{bytes} 字节）超出了文件或设备的末尾（{size} "
    "字节），镜像可能不完整。";

// Why a boot sector is not taken for FAT (the {reason} above).
inline constexpr std::string_view kFatTooShort = "不足一个扇区";
// Shown for a sector that fails HasFatBootMarks: no jump instruction or no 55 AA mark.
inline constexpr std::string_view kFatNoSignature = "引导扇区没有 FAT 的跳转指令或 55 AA 标记";
inline constexpr std::string_view kFatBadSectorSize = "每扇区字节数 {value} 无效";
inline constexpr std::string_view kFatBadClusterSize = "每簇扇区数 {value} 无效";
inline constexpr std::string_view kFatNoReserved = "保留扇区数或 FAT 表个数为 0";
// ParseFatBootSector uses this for a zero FAT size, too few total sectors, no clusters, or more
// clusters than FAT32 allows.
inline constexpr std::string_view kFatBadSizes = "FAT 表或总扇区数与卷的布局不符";
// {value} is the root entry count, which must be zero exactly when the type is FAT32.
inline constexpr std::string_view kFatBadRootEntries = "根目录项数 {value} 与 FAT 类型不符";
inline constexpr std::string_view kFatBadActiveFat = "当前使用的 FAT 表编号 {value} 不存在";
// {value} is the cluster count that the FAT's sectors are too small to hold.
inline constexpr std::string_view kFatSmallFat = "FAT 表容纳不下全部 {value} 个簇";
inline constexpr std::string_view kFatBadRootCluster = "根目录起始簇 {value} 无效";
// Why a volume is not written to, though it can be read.
inline constexpr std::string_view kFatTooManyFats = "FAT 表有 {value} 份，只支持 1 或 2 份。";
inline constexpr std::string_view kFatLargerThanRoom =
    "卷的大小（{bytes} 字节）超出了它所在的空间（{size} 字节）。";
// {boot} and {fat} are the two media bytes, each written as 0x and two hex digits.
inline constexpr std::string_view kFatMediaMismatch =
    "引导扇区的介质描述符 {boot} 与 FAT 表第一项的 {fat} 不符。";

// The {reason} of the file and folder messages is one of the chain and folder faults that follow.
inline constexpr std::string_view kFatFileBroken = "文件 {file} 已损坏：{reason}。";
inline constexpr std::string_view kFatFolderBroken = "文件夹 {folder} 已损坏：{reason}。";
// Why a cluster chain is broken (the {reason} above).
inline constexpr std::string_view kFatChainLoop = "簇链形成了循环";
inline constexpr std::string_view kFatChainOutside = "簇链指向卷外的簇 {value}";
inline constexpr std::string_view kFatChainFree = "簇链中的簇 {value} 在 FAT 中标为空闲";
inline constexpr std::string_view kFatChainBad = "簇链中的簇 {value} 在 FAT 中标为坏簇";
// The short and long messages compare the chain's byte length, {value}, with what the file size
// needs.
inline constexpr std::string_view kFatChainShort = "簇链只有 {value} 字节，比文件大小短";
inline constexpr std::string_view kFatChainLong = "簇链有 {value} 字节，比文件大小所需的长";
inline constexpr std::string_view kFatChainLoopAt = "簇链在簇 {value} 处绕回了自己（循环）";
// Cross-linked: cluster {value} also belongs to another file or folder.
inline constexpr std::string_view kFatChainCrossed =
    "簇 {value} 同时属于另一个文件或文件夹（交叉链接）";
// The two FAT copies record cluster {value} differently.
inline constexpr std::string_view kFatCopiesDiffer = "簇 {value} 在两份 FAT 表中的记录不一致";
inline constexpr std::string_view kFatFolderTooBig = "文件夹超过 65536 个目录项";
inline constexpr std::string_view kFatFolderCycle = "它指回了已经读过的文件夹（目录循环）";
inline constexpr std::string_view kFatFolderNoCluster = "文件夹没有起始簇";

// Two entries in {folder} share the name {name}.
inline constexpr std::string_view kFatSameNames = "文件夹 {folder} 中有两个名为 {name} 的项。";
// A volume that is not written to until it is repaired; {reason} is one
// of the faults above.
inline constexpr std::string_view kFatDamaged =
    "{target} 上的 FAT 卷已损坏，没有写入任何内容：{reason}请先用 fsck.fat -a "
    "修复它，或对整个磁盘使用 --format 重新格式化（盘上的数据会全部清除）。";

// {path} is not on the FAT volume; the next two messages say it is not a folder, or that it is a
// folder rather than a file.
inline constexpr std::string_view kFatNotFound = "FAT 卷上找不到 {path}。";
inline constexpr std::string_view kFatNotFolder = "{path} 不是文件夹。";
inline constexpr std::string_view kFatNotFile = "{path} 是文件夹，不是文件。";

// Writing a fresh FAT32 volume.
inline constexpr std::string_view kFatNoRoom =
    "FAT32 卷空间不足：这些文件和文件夹需要 {needed}（{needed_bytes} 字节），卷上只有 "
    "{available}（{available_bytes} 字节）。";
// The {size} volume at {cluster} bytes per cluster has {clusters} clusters, outside FAT32's range
// of 65525 to 268435445.
inline constexpr std::string_view kFatClusterCount =
    "{size} 的卷按每簇 {cluster} 字节有 {clusters} 个簇，而 FAT32 要求 65525 到 268435445 个簇"
    "（卷至少约 33 MiB）。";
// The cluster size must be a power of two from 512 to 65536.
inline constexpr std::string_view kFatBadCluster =
    "簇大小 {cluster} 无效：应为 512 到 65536 之间的 2 的幂。";
inline constexpr std::string_view kFatBadOffset = "卷的起始位置 {offset} 不是 512 字节的整数倍。";
// A label has at most 11 characters, drawn from letters, digits, space and the listed symbols, and
// must not start with a space.
inline constexpr std::string_view kFatBadLabel =
    "卷标 {label} 无效：最多 11 个字符，只能用英文字母、数字、空格和 !#$%&'()-@^_`{}~，"
    "且不能以空格开头。";
// An internal error; its {reason} is one of the three texts below.
inline constexpr std::string_view kFatBadPath = "内部错误：路径 {path} 无效（{reason}）。";
inline constexpr std::string_view kFatNoParent = "上级文件夹不在它前面";
inline constexpr std::string_view kFatNoSource = "文件没有来源";
inline constexpr std::string_view kFatNotAbsolute = "不是以 / 开头的完整路径";
// FAT compares names without case, so names that differ only in case collide.
inline constexpr std::string_view kFatDuplicate =
    "内部错误：文件夹 {folder} 中 {name} 出现了两次（FAT 不区分大小写）。";
// {reason} is one of the name faults after it: empty, not UTF-8, over 255 UTF-16 units, a
// forbidden character, or a trailing dot or space.
inline constexpr std::string_view kFatBadName = "名称 {path} 不能写入 FAT：{reason}。";
inline constexpr std::string_view kFatNameEmpty = "名称为空";
inline constexpr std::string_view kFatNameNotUtf8 = "不是有效的 UTF-8 编码";
inline constexpr std::string_view kFatNameTooLong = "超过 255 个 UTF-16 字符";
inline constexpr std::string_view kFatNameBadChar =
    "含有 FAT 不允许的字符（控制字符或 \" * / : < > ? \\ |）";
inline constexpr std::string_view kFatNameTrailing = "以点或空格结尾";
// A single FAT32 file is at most 4 GiB minus one byte.
inline constexpr std::string_view kFatFileTooLarge =
    "文件 {path} 有 {size}，FAT32 上的单个文件最大为 4 GiB 减 1 字节。";
inline constexpr std::string_view kFatFolderTooLarge =
    "文件夹 {path} 的条目太多：FAT 文件夹最多有 65536 个目录项，这里需要 {slots} 个。";
inline constexpr std::string_view kFatSourceUnreadable = "无法读取 {path}：{reason}";
// {planned} and {now} are the source's sizes in bytes when it was planned and when it was read.
inline constexpr std::string_view kFatSourceChanged =
    "文件 {path} 的大小变了（原为 {planned} 字节，现在是 {now} 字节），请在它不再改变时重新运行。";
// {size} is the target's size, and {volume} is the size of the volume that starts at byte
// {offset}.
inline constexpr std::string_view kFatTargetTooSmall =
    "目标只有 {size}，放不下从第 {offset} 字节开始、大小为 {volume} 的卷。";
inline constexpr std::string_view kFatWriteFailed = "写入目标失败（第 {offset} 字节处）：{reason}";
inline constexpr std::string_view kFatSyncFailed = "把数据写入目标时出错：{reason}";

// Writing into an existing volume.
inline constexpr std::string_view kFatRootFull =
    "根目录放不下新的条目：FAT12/FAT16 的根目录只有固定数量的目录项，这里需要 {slots} 个。";
// Replaced files free their clusters only after the new content is written, so each new file must
// first fit in the free space alone.
inline constexpr std::string_view kNoSpaceReplacing =
    "{target} 空间不足：按 FAT 的簇计算，需要 {needed}，只有 {free} 可用，被替换的文件还能腾出 "
    "{returned}，但要等新内容写完才腾出，所以每个文件的新内容都必须先放得进可用空间。";

// Making a partition the one the BIOS starts.
inline constexpr std::string_view kMbrNotBootCode = "{path}：不是 MBR 引导代码";
// Only primary partitions 1 to 4 can be made active.
inline constexpr std::string_view kMbrNotPrimary = "{path}：只有主分区（1 到 4）可以设为活动分区";
inline constexpr std::string_view kMbrUnreadable = "{path}：无法读取第一个扇区";
inline constexpr std::string_view kMbrNoTable = "{path}：没有 MBR 分区表";
// Passes a system {reason} through together with the {path}.
inline constexpr std::string_view kMbrSystemError = "{path}：{reason}";

}  // namespace brinlo::fat::texts
