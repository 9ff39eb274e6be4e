// What the FAT32 writer tells the user, in UTF-8, beside linux/linux_texts.h.
#pragma once

#include <string_view>

namespace brinlo::linux_port::texts {

// {needed} and {available} are formatted sizes, each followed by its exact byte count.
inline constexpr std::string_view kFatNoRoom =
    "FAT32 卷空间不足：这些文件和文件夹需要 {needed}（{needed_bytes} 字节），卷上只有 "
    "{available}（{available_bytes} 字节）。";
// States the cluster count for {size} at {cluster} bytes against the FAT32 range of 65525 to
// 268435445 clusters, about 33 MiB at least.
inline constexpr std::string_view kFatClusterCount =
    "{size} 的卷按每簇 {cluster} 字节有 {clusters} 个簇，而 FAT32 要求 65525 到 268435445 个簇"
    "（卷至少约 33 MiB）。";
// A cluster size must be a power of two from 512 to 65536.
inline constexpr std::string_view kFatBadCluster =
    "簇大小 {cluster} 无效：应为 512 到 65536 之间的 2 的幂。";
inline constexpr std::string_view kFatBadOffset = "卷的起始位置 {offset} 不是 512 字节的整数倍。";
// Labels have at most 11 characters from letters, digits, space and the listed symbols, and must
// not start with a space.
inline constexpr std::string_view kFatBadLabel =
    "卷标 {label} 无效：最多 11 个字符，只能用英文字母、数字、空格和 !#$%&'()-@^_`{}~，"
    "且不能以空格开头。";
// {reason} takes one of the next three texts: parent not before it, file without a source, or path
// not starting with /.
inline constexpr std::string_view kFatBadPath = "内部错误：路径 {path} 无效（{reason}）。";
inline constexpr std::string_view kFatNoParent = "上级文件夹不在它前面";
inline constexpr std::string_view kFatNoSource = "文件没有来源";
inline constexpr std::string_view kFatNotAbsolute = "不是以 / 开头的完整路径";
inline constexpr std::string_view kFatDuplicate =
    "内部错误：文件夹 {folder} 中 {name} 出现了两次（FAT 不区分大小写）。";
// {reason} takes one of the name texts below it.
inline constexpr std::string_view kFatBadName = "名称 {path} 不能写入 FAT：{reason}。";
inline constexpr std::string_view kNameEmpty = "名称为空";
inline constexpr std::string_view kNameNotUtf8 = "不是有效的 UTF-8 编码";
inline constexpr std::string_view kNameTooLong = "超过 255 个 UTF-16 字符";
inline constexpr std::string_view kNameBadChar =
    "含有 FAT 不允许的字符（控制字符或 \" * / : < > ? \\ |）";
inline constexpr std::string_view kNameTrailing = "以点或空格结尾";
// A single FAT32 file is at most 4 GiB minus one byte.
inline constexpr std::string_view kFatFileTooLarge =
    "文件 {path} 有 {size}，FAT32 上的单个文件最大为 4 GiB 减 1 字节。";
inline constexpr std::string_view kFatFolderTooLarge =
    "文件夹 {path} 的条目太多：FAT 文件夹最多有 65536 个目录项，这里需要 {slots} 个。";
inline constexpr std::string_view kFatSourceUnreadable = "无法读取 {path}：{reason}";
// The source's size differs from the one planned; the text asks for a rerun once the file stops
// changing.
inline constexpr std::string_view kFatSourceChanged =
    "文件 {path} 的大小变了（原为 {planned} 字节，现在是 {now} 字节），请在它不再改变时重新运行。";
inline constexpr std::string_view kFatTargetTooSmall =
    "目标只有 {size}，放不下从第 {offset} 字节开始、大小为 {volume} 的卷。";
inline constexpr std::string_view kFatWriteFailed = "写入目标失败（第 {offset} 字节处）：{reason}";
inline constexpr std::string_view kFatSyncFailed = "把数据写入目标时出错：{reason}";

}  // namespace brinlo::linux_port::texts
