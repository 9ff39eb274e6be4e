// The Linux program's own texts, in UTF-8, beside the shared ones in
// core/texts.h. Each is shown through Tr() and has its English in
// linux/po/en.po; CatalogueCoverageTest names any that lacks it.
#pragma once

#include <string_view>

namespace brinlo::linux_port::texts {

inline constexpr std::string_view kTargetMissing = "找不到目标 {target}：文件或设备不存在。";
inline constexpr std::string_view kTargetExists =
    "目标 {target} 已经存在。--create-image 只创建新的镜像文件，不会覆盖已有的文件。";
inline constexpr std::string_view kTargetKind =
    "目标 {target} 既不是镜像文件，也不是块设备（分区）。";
inline constexpr std::string_view kTargetUnreadable = "无法读取目标 {target}：{reason}";
inline constexpr std::string_view kTargetNotWritable =
    "没有写入目标 {target} 的权限（写分区一般需要 root 权限）。";
inline constexpr std::string_view kTargetMounted =
    "目标 {target} 已挂载在 {mount_point}，请先卸载（umount）后重试。";
inline constexpr std::string_view kTargetHoldsRoot =
    "目标 {target} 在磁盘 {disk} 上，而正在运行的系统（根目录 /）就装在这块磁盘上，不能制作。";
inline constexpr std::string_view kTargetNotFat =
    "目标 {target} 不是 FAT 文件系统（找到的是：{found}）。SYSLINUX 只支持 FAT12、FAT16 和 "
    "FAT32，请先用 mkfs.fat -F 32 格式化。";
// Between the items of a list inside a message.
inline constexpr std::string_view kListSeparator = "、";
inline constexpr std::string_view kFoundBlank = "空白，没有文件系统";
inline constexpr std::string_view kFoundUnknown = "无法识别的数据";
inline constexpr std::string_view kTargetPartitioned =
    "目标 {target} 是带分区表的整块磁盘，请改为指定其中的一个分区：{partitions}";
inline constexpr std::string_view kImagePartition =
    "第 {number} 分区（起始扇区 {start}，{size}，类型 0x{type}）";
inline constexpr std::string_view kImagePartitionHint =
    "（镜像文件的分区可以先用 losetup -fP 映射成 /dev/loopNpM）";
inline constexpr std::string_view kSourceMissing =
    "来源文件夹 {source} 中缺少：{missing}。请在包含 isolinux、server 和 linux 的文件夹中运行，"
    "或用 --source 指定该文件夹。";
inline constexpr std::string_view kSourceUnreadable = "无法读取来源文件夹 {source}：{reason}";
inline constexpr std::string_view kNoSpace =
    "目标 {target} 空间不足：需要约 {needed}，只有 {free} 可用。";
inline constexpr std::string_view kFreeUnknown = "无法读出目标 {target} 的可用空间：{reason}";
inline constexpr std::string_view kMbrNotPartition =
    "--mbr 只用于分区（例如 /dev/sdb1）：{target} 不是分区，它的第一个扇区就是引导扇区。";
inline constexpr std::string_view kMbrNoDosTable =
    "磁盘 {disk} 没有 MBR（DOS）分区表，--mbr 无法写入 SYSLINUX 的 MBR。";
inline constexpr std::string_view kMbrMissing =
    "找不到 SYSLINUX 的 MBR 引导代码 {path}（软件包 syslinux-common）。";
inline constexpr std::string_view kModulesMissing =
    "找不到 SYSLINUX 模块 {path}（软件包 syslinux-common）。";
inline constexpr std::string_view kToolMissing =
    "找不到程序 {program}，请先安装软件包 mtools、syslinux 和 dosfstools。";
inline constexpr std::string_view kBadImageSize =
    "镜像大小 {size} 太小：FAT32 镜像至少要 {minimum}。";
inline constexpr std::string_view kImageNotCreated = "无法创建镜像文件 {target}：{reason}";
inline constexpr std::string_view kMbrNotWritten = "无法写入 MBR：{reason}";
inline constexpr std::string_view kMbrNotBootCode = "{path}：不是 MBR 引导代码";
inline constexpr std::string_view kMbrNotPrimary = "{path}：只有主分区（1 到 4）可以设为活动分区";
inline constexpr std::string_view kMbrUnreadable = "{path}：无法读取第一个扇区";
inline constexpr std::string_view kMbrNoTable = "{path}：没有 MBR 分区表";
inline constexpr std::string_view kMbrSystemError = "{path}：{reason}";

inline constexpr std::string_view kOldMenuReplaced =
    "来源中的 menu.c32 属于旧版 SYSLINUX（不是 ELF 文件），根目录改用安装程序自带的 menu.c32、"
    "libutil.c32 和 libcom32.c32；\\isolinux\\ 中的副本保持原样。";

inline constexpr std::string_view kSummaryExisting =
    "将写入：{target}（{kind}，{fs}，大小 {size}，可用 {free}）";
inline constexpr std::string_view kSummaryNew =
    "将写入：新建的镜像文件 {target}（FAT32，大小 {size}）";
inline constexpr std::string_view kSummarySource = "来源：{source}（{files} 个文件，{bytes}）";
inline constexpr std::string_view kSummaryMbr =
    "并在磁盘 {disk} 上写入 SYSLINUX 的 MBR，把第 {number} 分区设为活动分区。";
inline constexpr std::string_view kKindImage = "镜像文件";
inline constexpr std::string_view kKindPartition = "分区";
inline constexpr std::string_view kKindDisk = "整块磁盘";
// The question before writing; unlike on Windows no console windows
// appear, the copies show their progress here.
inline constexpr std::string_view kConfirmText =
    "将把 Brinlo 的启动文件和安装内容写入上面的目标，并安装 SYSLINUX "
    "引导；目标上同名的文件会被覆盖。\n"
    "制作过程中请不要拔出U盘，也不要中断本程序。确定要创建吗?";
// How the front end sets off a caption from its message.
inline constexpr std::string_view kCaptioned = "【{caption}】{text}";
inline constexpr std::string_view kAskYes = "请输入 yes 确认（其他任何输入都会取消）：";
inline constexpr std::string_view kDeclined = "已取消，没有写入任何内容。";

inline constexpr std::string_view kStepStarted = "第 {step} 步：{what}";
inline constexpr std::string_view kStepDone = "第 {step} 步完成：{files} 个文件，{bytes}";
inline constexpr std::string_view kLoaderDone = "第 {step} 步完成";
inline constexpr std::string_view kProgressLine =
    "第 {step} 步 [{bar}] {bytes_done}/{bytes_total}  {files_done}/{files_total} 个文件";

inline constexpr std::string_view kUsageError =
    "{problem}\n用法：brinlo-usb [选项] TARGET（brinlo-usb --help 查看说明）";
inline constexpr std::string_view kUnknownOption = "未知选项：{option}";
inline constexpr std::string_view kMissingValue = "选项 {option} 需要一个值";
inline constexpr std::string_view kBadSize = "无法识别的大小：{size}（例如 512M、2G）";
inline constexpr std::string_view kNoTarget = "缺少 TARGET（分区或镜像文件）";
inline constexpr std::string_view kTooManyTargets = "只能指定一个 TARGET：{extra}";

inline constexpr std::string_view kVersion =
    "brinlo-usb {version}\n"
    "SYSLINUX 安装程序（syslinux）：{syslinux}\n"
    "mtools：{mtools}\n";
inline constexpr std::string_view kNotFound = "未找到";

inline constexpr std::string_view kHelp =
    "用法：brinlo-usb [选项] TARGET\n"
    "\n"
    "把 Brinlo 的启动文件和安装内容写入一个 FAT 分区或磁盘镜像，并安装 SYSLINUX 引导，\n"
    "使它可以从 USB 启动。TARGET 是未挂载的 FAT32 分区（例如 /dev/sdb1）或镜像文件。\n"
    "请在包含 isolinux、server 和 linux 三个文件夹的文件夹中运行，或用 --source 指定。\n"
    "\n"
    "写入的内容：\n"
    "  /syslinux.cfg     isolinux/isolinux.cfg 的副本\n"
    "  /initrd.gz        isolinux/initrd.gz 的副本\n"
    "  /menu.c32         isolinux/menu.c32 的副本（旧版模块会换成安装程序自带的版本）\n"
    "  /isolinux/        isolinux 文件夹及其子文件夹\n"
    "  /els/server/      server 文件夹及其子文件夹\n"
    "  /els/linux/       linux 文件夹及其子文件夹\n"
    "  ldlinux.sys 和引导扇区，由 syslinux --install 写入\n"
    "\n"
    "选项：\n"
    "  --source DIR         来源文件夹（默认为当前文件夹）\n"
    "  --create-image SIZE  先用 mkfs.fat 新建一个 FAT32 镜像文件 TARGET，大小如 512M、2G\n"
    "                       （单位 K、M、G、T，按 1024 计）；TARGET 不能已经存在\n"
    "  --mbr                TARGET 是分区时，把 SYSLINUX 的 MBR 写入它所在的磁盘，\n"
    "                       并把该分区设为活动分区\n"
    "  --yes, -y            不询问，直接写入\n"
    "  --help, -h           显示本说明\n"
    "  --version            显示版本，以及找到的 syslinux 和 mtools 的版本\n"
    "\n"
    "写入之前会显示目标并要求输入 yes 确认。复制由 mtools（mcopy、mmd）完成，引导由系统的\n"
    "syslinux --install 安装；Linux 上不需要像 Windows 版那样先把安装程序写到U盘上、用完再删除。\n"
    "写镜像文件不需要 root 权限，写分区一般需要。\n"
    "\n"
    "以下情况会拒绝写入，并且什么也不写：TARGET 不存在；已挂载；不是 FAT 文件系统；\n"
    "是带分区表的整块磁盘；在装有当前系统的磁盘上；来源缺少 isolinux/isolinux.cfg、\n"
    "isolinux/initrd.gz、isolinux/menu.c32、server 或 linux；TARGET 的可用空间不够。\n"
    "\n"
    "退出码：0 表示每一步都成功；1 表示被拒绝、被取消或某一步失败；2 表示用法错误。\n";

}  // namespace brinlo::linux_port::texts
