// The Linux program's own texts, in UTF-8, beside the shared ones in
// core/texts.h. Each is shown through Tr() and has its English in
// linux/po/en.po; CatalogueCoverageTest names any that lacks it.
#pragma once

#include <string_view>

namespace brinlo::linux_port::texts {

// Refusal for a path that names no existing file or device; every braced name here, such as
// {target}, is filled in by FormatText.
inline constexpr std::string_view kTargetMissing = "找不到目标 {target}：文件或设备不存在。";
// Refusal under --create-image when the path exists: only a new image file is made, an existing
// file is never overwritten.
inline constexpr std::string_view kTargetExists =
    "目标 {target} 已经存在。--create-image 只创建新的镜像文件，不会覆盖已有的文件。";
// Refusal for a path that exists but is neither an image file nor a block device.
inline constexpr std::string_view kTargetKind =
    "目标 {target} 既不是镜像文件，也不是块设备（分区）。";
inline constexpr std::string_view kTargetUnreadable = "无法读取目标 {target}：{reason}";
// --format repartitions, so it takes a whole disk such as /dev/sdb; {target} here is one of that
// disk's partitions.
inline constexpr std::string_view kFormatNeedsDisk =
    "--format 会重新分区，只用于整块磁盘（例如 /dev/sdb）：{target} 是其中的一个分区。";
// Refusal for a non-removable disk under --format; --force gets past it, and kForceNeedsFormat
// allows --force only with --format.
inline constexpr std::string_view kFormatNotRemovable =
    "{target} 不是可移动磁盘（可能是内置硬盘或移动硬盘）。确实要清除它上面的全部内容，请再加上 "
    "--force。";
inline constexpr std::string_view kFormatWithNewImage = "--format 和 --create-image 不能同时使用";
// Disks from --create-image and --format already get the SYSLINUX MBR, so --mbr is only for a
// partition on an existing disk.
inline constexpr std::string_view kMbrWithNewDisk =
    "--mbr 用于已有磁盘上的分区；--create-image 和 --format 新建的磁盘本来就写入 SYSLINUX 的 MBR，"
    "不需要 --mbr";
inline constexpr std::string_view kForceNeedsFormat = "--force 只和 --format 一起使用";
// Confirmation for --format: {model}, {size} and {removable} describe the disk, followed by the
// new layout, an MBR table with one active FAT32 partition from 1 MiB.
inline constexpr std::string_view kSummaryFormat =
    "将清除整块磁盘 {target}（{model}，{size}，{removable}）上的全部内容：新建 MBR 分区表和一个"
    "从 1 MiB 开始的 FAT32 活动分区，再写入全部文件。";
inline constexpr std::string_view kRemovable = "可移动";
inline constexpr std::string_view kNotRemovable = "不可移动";
inline constexpr std::string_view kUnknownModel = "型号不明";
// Another brinlo-usb run is already writing this target; the user is told to wait for it to end.
inline constexpr std::string_view kTargetBusy =
    "目标 {target} 正在被另一个 brinlo-usb 写入，请等它结束后再试。";
// SYSLINUX installs only on FAT volumes with 512-byte sectors; {bytes} is the sector size found.
inline constexpr std::string_view kLoaderSectorSize =
    "目标 {target} 的扇区是 {bytes} 字节，SYSLINUX 只能安装在 512 字节扇区的 FAT 卷上。";
// Busy without naming who: mounted or opened exclusively by another program. kTargetHeld names the
// holders.
inline constexpr std::string_view kTargetInUse =
    "目标 {target} 正被其他程序占用（可能已挂载，或被另一个程序独占打开），请先关闭它再试。";
inline constexpr std::string_view kTargetHeld =
    "目标 {target} 正被 {holders} 打开，请先关闭它（若是挂载，先卸载）后重试。";
// One holder: the program's name with its process id in parentheses.
inline constexpr std::string_view kHolder = "{program}（进程 {pid}）";
// The target backs a loop device; {loop} appears twice so the losetup -d command can be copied as
// shown.
inline constexpr std::string_view kTargetBacksLoop =
    "目标 {target} 是回环设备 {loop} 的后备文件，请先解除它（losetup -d {loop}）后重试。";
// Permission refusal; writing a partition usually needs root, while kHelp says image files do not.
inline constexpr std::string_view kTargetNotWritable =
    "没有写入目标 {target} 的权限（写分区一般需要 root 权限）。";
inline constexpr std::string_view kTargetMounted =
    "目标 {target} 已挂载在 {mount_point}，请先卸载（umount）后重试。";
// {disk} is the whole disk holding the running system's root directory /, not the partition given.
inline constexpr std::string_view kTargetHoldsRoot =
    "目标 {target} 在磁盘 {disk} 上，而正在运行的系统（根目录 /）就装在这块磁盘上，不能制作。";
// {found} says what was found instead of FAT; the text suggests mkfs.fat -F 32, since SYSLINUX
// supports only FAT12, FAT16 and FAT32.
inline constexpr std::string_view kTargetNotFat =
    "目标 {target} 不是 FAT 文件系统（找到的是：{found}）。SYSLINUX 只支持 FAT12、FAT16 和 "
    "FAT32，请先用 mkfs.fat -F 32 格式化。";
// Between the items of a list inside a message.
inline constexpr std::string_view kListSeparator = "、";
inline constexpr std::string_view kFoundBlank = "空白，没有文件系统";
inline constexpr std::string_view kFoundUnknown = "无法识别的数据";
// A whole disk with a partition table; {partitions} lists the partitions to choose from instead.
inline constexpr std::string_view kTargetPartitioned =
    "目标 {target} 是带分区表的整块磁盘，请改为指定其中的一个分区：{partitions}";
inline constexpr std::string_view kPartitionBootDamaged =
    "第 {number} 分区的引导扇区有误：{reason}。";
// One partition of an image: number, start sector, size and type byte; the text prints a literal
// 0x, so {type} takes hexadecimal digits.
inline constexpr std::string_view kImagePartition =
    "第 {number} 分区（起始扇区 {start}，{size}，类型 0x{type}）";
inline constexpr std::string_view kGptPartitions = "GPT 分区表上的分区";
// losetup -fP maps an image's partitions to /dev/loopNpM devices, which can then be given as
// target.
inline constexpr std::string_view kImagePartitionHint =
    "（镜像文件的分区可以先用 losetup -fP 映射成 /dev/loopNpM）";
inline constexpr std::string_view kSourceHint =
    "请在包含 isolinux、server 和 linux 的文件夹中运行，或用 --source 指定该文件夹（现在是 "
    "{source}）。";
// A source file was swapped for a link or another file after planning and was left unwritten; the
// user should make the source folder unchangeable by others and run again.
inline constexpr std::string_view kSourceSwapped =
    "来源文件 {path} "
    "在规划之后被换成了链接或另一个文件，它没有被写入；请确认没有别人能改动来源文件夹，"
    "然后重新运行。";
inline constexpr std::string_view kFreeUnknown = "无法读出目标 {target} 的可用空间：{reason}";
// For a non-partition the first sector is itself the boot sector, so there is no separate MBR for
// --mbr to write.
inline constexpr std::string_view kMbrNotPartition =
    "--mbr 只用于分区（例如 /dev/sdb1）：{target} 不是分区，它的第一个扇区就是引导扇区。";
inline constexpr std::string_view kMbrNoDosTable =
    "磁盘 {disk} 没有 MBR（DOS）分区表，--mbr 无法写入 SYSLINUX 的 MBR。";
inline constexpr std::string_view kMbrMissing =
    "找不到 SYSLINUX 的 MBR 引导代码 {path}（软件包 syslinux-common）。";
inline constexpr std::string_view kModulesMissing =
    "找不到 SYSLINUX 模块 {path}（软件包 syslinux-common）。";
// Names all three packages, mtools, syslinux and dosfstools, whichever {program} is missing.
inline constexpr std::string_view kToolMissing =
    "找不到程序 {program}，请先安装软件包 mtools、syslinux 和 dosfstools。";
// {size} is the size asked for, {minimum} the smallest a FAT32 image can be.
inline constexpr std::string_view kBadImageSize =
    "镜像大小 {size} 太小：FAT32 镜像至少要 {minimum}。";
inline constexpr std::string_view kImageNotCreated = "无法创建镜像文件 {target}：{reason}";
inline constexpr std::string_view kMbrNotWritten = "无法写入 MBR：{reason}";
// SYSLINUX wrote the boot sector, but copying it to the FAT32 backup boot sector failed.
inline constexpr std::string_view kBootBackupNotWritten =
    "无法把 SYSLINUX 写好的引导扇区复制到 FAT32 的备份引导扇区：{reason}。请检查目标后重新运行。";

// Warning, not a refusal: BIOS may not boot a disk whose MBR has no code, and --mbr would add
// SYSLINUX's.
inline constexpr std::string_view kNoBootCode =
    "磁盘 {disk} 的 MBR 里没有引导代码，BIOS 可能无法从它启动；加上 --mbr 可以写入 SYSLINUX 的 "
    "MBR。";
inline constexpr std::string_view kWriteStopped = "已按要求停止写入。";
// {signal} names the signal; {state} is a further sentence on what the target holds.
inline constexpr std::string_view kInterrupted = "已按要求中断（{signal}）。{state}";
// For an existing target the copied content stays, incomplete and unbootable; another run can
// complete it.
inline constexpr std::string_view kStateIncomplete =
    "目标 {target} 上已经复制的内容保留在那里，但不完整，不能用来启动；再次运行 brinlo-usb "
    "可以补全。";
// An unfinished --format disk cannot boot; the text tells the user to rerun --format on the same
// {target}.
inline constexpr std::string_view kStateFormatIncomplete =
    "磁盘 {target} 没有制作完成，不能用来启动；请再次运行 brinlo-usb --format {target} 重新制作。";
inline constexpr std::string_view kStepsCompleted = "已完成的步骤：{steps}。";
inline constexpr std::string_view kNoStepCompleted = "还没有完成任何步骤。";
// Matches kHelp's promise that no unfinished new image is left behind.
inline constexpr std::string_view kStateNewImage = "没有写完的新镜像 {target} 已删除。";
// A helper program that wrote nothing for {seconds} seconds was killed.
inline constexpr std::string_view kStalled =
    "{program} 已经 {seconds} 秒没有写入任何数据，已被终止。";

// Reading the target back after writing.
inline constexpr std::string_view kLoaderFilesMissing =
    "SYSLINUX 安装程序报告成功，但U盘上缺少引导文件：{list}";
// The installer reported success, yet readback finds no SYSLINUX code in the boot sector.
inline constexpr std::string_view kLoaderNotInBootSector =
    "SYSLINUX 安装程序报告成功，但 {target} 的引导扇区里没有 SYSLINUX 的引导代码。";
inline constexpr std::string_view kContentDiffers = "读回U盘后，以下文件的内容与来源不同：{list}";
inline constexpr std::string_view kVerifying = "读回并逐字节比较写入 {target} 的文件";

// The menu the configuration starts, made to run under the installer's
// loader; the tree's own copies elsewhere stay as they are.
inline constexpr std::string_view kMenuReplaced =
    "配置文件启动的菜单模块 {file} {found}；根目录改用安装程序自带的 "
    "{modules}，来源中的副本保持原样。";
// This and the next four are phrases completing kMenuReplaced's "{file} {found}": missing, empty,
// old COM32, another SYSLINUX's ELF, or not runnable.
inline constexpr std::string_view kMenuWasMissing = "不会出现在U盘上";
inline constexpr std::string_view kMenuWasEmpty = "是空文件";
inline constexpr std::string_view kMenuWasCom32 =
    "属于旧版 SYSLINUX（3.x/4.x 的 COM32 模块），本机的 SYSLINUX 6 无法运行它";
inline constexpr std::string_view kMenuWasOtherElf =
    "来自另一套 SYSLINUX，与本机安装程序的库不一定配套";
inline constexpr std::string_view kMenuWasUnknown = "不是 SYSLINUX 能运行的模块";
// The menu module's libraries were not on SYSLINUX's search path; copies from the installer's
// matching set went to the root.
inline constexpr std::string_view kLibrariesPut =
    "菜单模块 {file} 需要的库不在 SYSLINUX "
    "的搜索路径上，已从安装程序自带的同一套模块放到根目录：{libraries}。";

// {kind} is worded like kKindImage, kKindPartition or kKindDisk; {size} and {free} are total and
// free space.
inline constexpr std::string_view kSummaryExisting =
    "将写入：{target}（{kind}，{fs}，大小 {size}，可用 {free}）";
// Space held by no file, left by an interrupted run, which this write reclaims.
inline constexpr std::string_view kSummaryGivenBack =
    "其中 {bytes} 不属于任何文件（中断的运行留下的），本次写入时收回";
inline constexpr std::string_view kSummaryNew =
    "将写入：新建的整盘镜像 {target}（MBR 分区表，一个从 1 MiB 开始的 FAT32 活动分区，大小 "
    "{size}）";
// A new image is written in one pass: partition table, FAT32 volume and all files together.
inline constexpr std::string_view kWritingFreshImage =
    "新建整盘镜像 {target}，一次写入分区表、FAT32 卷和全部文件";
inline constexpr std::string_view kSummaryLinks = "经由符号链接取得：{links} 项";
inline constexpr std::string_view kSummarySource = "来源：{source}（{files} 个文件，{bytes}）";
// With --mbr, {disk} gets the SYSLINUX MBR and partition {number} becomes active.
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
// The same for a disk laid out anew, where nothing of the old content stays.
inline constexpr std::string_view kConfirmFormatText =
    "将清除上面这块磁盘上的全部内容（所有分区和文件），再写入 Brinlo 的启动文件和安装内容，并安装 "
    "SYSLINUX 引导。\n"
    "制作过程中请不要拔出U盘，也不要中断本程序。确定要清除并创建吗?";
inline constexpr std::string_view kConfirmNewImageText =
    "将新建上面的镜像文件，写入 Brinlo 的启动文件和安装内容，并安装 SYSLINUX 引导。确定要创建吗?";
// How the front end sets off a caption from its message.
inline constexpr std::string_view kCaptioned = "【{caption}】{text}";
// Only yes confirms; any other input cancels, and kDeclined reports nothing was written.
inline constexpr std::string_view kAskYes = "请输入 yes 确认（其他任何输入都会取消）：";
inline constexpr std::string_view kDeclined = "已取消，没有写入任何内容。";

inline constexpr std::string_view kStepStarted = "第 {step} 步：{what}";
inline constexpr std::string_view kStepDone = "第 {step} 步完成：{files} 个文件，{bytes}";
// {added} of the {files} are boot loader modules and UEFI files the step put in itself.
inline constexpr std::string_view kStepDoneWithAdded =
    "第 {step} 步完成：{files} 个文件，其中 {added} 个是引导程序的模块和 UEFI 文件，{bytes}";
inline constexpr std::string_view kLoaderDone = "第 {step} 步完成";
inline constexpr std::string_view kProgressLine =
    "第 {step} 步 [{bar}] {bytes_done}/{bytes_total}  {files_done}/{files_total} 个文件";

// {problem} is the option parser's error, as main passes it.
inline constexpr std::string_view kUsageError =
    "{problem}\n用法：brinlo-usb [选项] TARGET（brinlo-usb --help 查看说明）";
inline constexpr std::string_view kUnknownOption = "未知选项：{option}";
inline constexpr std::string_view kMissingValue = "选项 {option} 需要一个值";
inline constexpr std::string_view kBadSize = "无法识别的大小：{size}（例如 512M、2G）";
inline constexpr std::string_view kNoTarget =
    "缺少 TARGET（分区或镜像文件）；brinlo-usb --list 列出可以选择的磁盘";
// Two names for one storage, such as a disk and its partition; neither is written.
inline constexpr std::string_view kSameStorage =
    "{target} 和 {other} "
    "是同一个存储（同一设备的两个名称、磁盘和它的分区，或镜像和它上面的回环设备），"
    "两个都不写入。每个U盘只写一次：去掉其中一个名称再运行。";
inline constexpr std::string_view kLeftOut = "  {target}：{reason}";
inline constexpr std::string_view kLeftOutHeader = "以下目标不写入，其余照常写入：";
inline constexpr std::string_view kNoTargetLeft = "没有可以写入的目标，什么也没有写入。";
// kTableRow fills the header's columns in the same order: target, stable name, result, what was
// written.
inline constexpr std::string_view kTableHeader = "目标 | 稳定名称 | 结果 | 写入的内容";
inline constexpr std::string_view kTableRow = "{target} | {stable} | {result} | {written}";
inline constexpr std::string_view kResultReady = "就绪";
inline constexpr std::string_view kResultFailed = "失败";
inline constexpr std::string_view kResultStopped = "已中断";
inline constexpr std::string_view kResultLeftOut = "未写入";
inline constexpr std::string_view kWrittenAll = "全部 {files} 个文件（{bytes}）和引导";
inline constexpr std::string_view kWrittenNothing = "什么也没有写入";
inline constexpr std::string_view kListTakesNoTarget = "--list 只列出磁盘，不接受 TARGET：{extra}";
inline constexpr std::string_view kJsonNeedsList = "--json 只和 --list 一起使用";

// --list: a line for each disk, its partitions indented below it.
inline constexpr std::string_view kListLine = "{name}：{details}";
inline constexpr std::string_view kListDetailSeparator = "，";
inline constexpr std::string_view kListUsb = "USB 接口";
inline constexpr std::string_view kListSerial = "序列号 {serial}";
inline constexpr std::string_view kListLoop = "回环设备，后备文件 {file}";
inline constexpr std::string_view kListLabel = "卷标“{label}”";
inline constexpr std::string_view kListNoFileSystem = "没有文件系统";
inline constexpr std::string_view kListContentsUnknown = "内容不明（无法读取）";
inline constexpr std::string_view kListMountedOn = "挂载在 {mount_points}";
inline constexpr std::string_view kListNotMounted = "未挂载";
inline constexpr std::string_view kListSystemDisk = "装有正在运行的系统，不能作为目标";
inline constexpr std::string_view kListMountedDisk =
    "有已挂载的文件系统（{mount_points}），卸载之前不能作为目标";
inline constexpr std::string_view kListReadOnly = "只读，不能作为目标";
// {command} is the next command, run from the folder holding isolinux, server and linux.
inline constexpr std::string_view kListNext =
    "下一步，在包含 isolinux、server 和 linux 的文件夹中运行：{command}";
inline constexpr std::string_view kListNoStick =
    "没有找到可以作为目标的U盘或可移动磁盘。请插入U盘，再运行 brinlo-usb --list。";

inline constexpr std::string_view kVersion =
    "brinlo-usb {version}\n"
    "SYSLINUX 安装程序（syslinux）：{syslinux}\n"
    "mtools：{mtools}\n";
inline constexpr std::string_view kNotFound = "未找到";

// Help exit codes: 0 success, 1 refused, cancelled or failed, 2 usage, 3 partly ready, 128 plus
// signal; main returns 2 and 1 through kExitUsage and kExitFailed.
inline constexpr std::string_view kHelp =
    "用法：brinlo-usb [选项] TARGET\n"
    "\n"
    "把 Brinlo 的启动文件和安装内容写入一个 FAT 分区或磁盘镜像，并安装 SYSLINUX 引导，\n"
    "使它可以从 USB 启动。TARGET 是未挂载的 FAT 分区（FAT12、FAT16 或 FAT32，例如 "
    "/dev/sdb1）或镜像文件。\n"
    "请在包含 isolinux、server 和 linux 三个文件夹的文件夹中运行，或用 --source 指定。\n"
    "TARGET 也可以是稳定名称，如 /dev/disk/by-id/usb-…-part1 或 /dev/disk/by-label/…，显示时附上\n"
    "它指向的设备。不知道U盘是哪个设备时，先运行 brinlo-usb --list。\n"
    "\n"
    "写入的内容：\n"
    "  /syslinux.cfg     isolinux/isolinux.cfg 的副本\n"
    "  /initrd.gz        isolinux/initrd.gz 的副本\n"
    "  /menu.c32         isolinux/menu.c32 的副本；配置文件启动的菜单若不是本机 SYSLINUX 自带的，\n"
    "                    根目录改放自带的版本和它需要的库\n"
    "  /isolinux/        isolinux 文件夹及其子文件夹\n"
    "  /els/server/      server 文件夹及其子文件夹\n"
    "  /els/linux/       linux 文件夹及其子文件夹\n"
    "  ldlinux.sys 和引导扇区，由 syslinux --install 写入\n"
    "  /EFI/BOOT/        UEFI 引导：syslinux-efi 的 BOOTX64.EFI 和 ldlinux.e64（有 32 位版本时\n"
    "                    还有 BOOTIA32.EFI 和 ldlinux.e32），x64/、ia32/ 中是配置文件启动的模块的\n"
    "                    EFI 版本和它们需要的库，syslinux.cfg、syslia32.cfg 是 EFI 引导读取的\n"
    "                    配置（内核和 initrd 用绝对路径）；UEFI 下须关闭安全启动\n"
    "\n"
    "选项：\n"
    "  --source DIR         来源文件夹（默认为当前文件夹）\n"
    "  --create-image SIZE  新建整盘镜像文件 TARGET：MBR 分区表和引导代码，一个从 1 MiB 开始的\n"
    "                       FAT32 活动分区，可以用 dd 写到U盘上；大小如 512M、2G（单位 K、M、\n"
    "                       G、T，按 1024 计）；TARGET 不能已经存在\n"
    "  --mbr                TARGET 是分区时，把 SYSLINUX 的 MBR 写入它所在的磁盘，\n"
    "                       并把该分区设为活动分区\n"
    "  --format             TARGET 是整块磁盘（例如 "
    "/dev/sdb）或代表整块磁盘的镜像文件时，清除它上面\n"
    "                       的全部内容，像 --create-image "
    "那样重新分区并写入；写入前会显示磁盘的型号、\n"
    "                       大小和是否可移动\n"
    "  --force              与 --format 一起使用：磁盘不是可移动磁盘时也写入（装有当前系统的磁盘\n"
    "                       永远拒绝）\n"
    "  --no-efi             不写 /EFI/BOOT，U盘只能用 BIOS（传统模式）启动\n"
    "  --follow-links       也跟随指向来源文件夹之外的符号链接，复制它们所指的内容\n"
    "                       （不加时这样的链接被拒绝并列出）\n"
    "  --verify             复制完成后把每个文件从 TARGET 读回，与来源逐字节比较\n"
    "  --yes, -y            不询问，直接写入\n"
    "  --list               列出可能是U盘的磁盘和它们的分区：设备名和稳定名称、型号、大小、是否\n"
    "                       可移动、是否 USB、序列号，分区的文件系统、卷标和挂载点；装有当前系统\n"
    "                       或有已挂载文件系统的磁盘会标出，不作为目标；最后一行是下一步的命令\n"
    "  --json               与 --list 一起使用：以 JSON 输出同样的内容，供脚本使用\n"
    "  --try                用 QEMU 试启动 TARGET，不写入它（只读打开，在快照之上启动）：BIOS、\n"
    "                       64 位 UEFI，U盘上有 BOOTIA32.EFI 时还有 32 位 UEFI；说明每种固件下\n"
    "                       的菜单和默认项的内核是否启动，并保存屏幕截图。单独使用时只试启动；\n"
    "                       与 --source、--create-image、--format 等写入选项一起使用时，写入并\n"
    "                       读回成功后再试。需要 qemu-system-x86 和 ovmf（32 位 UEFI 还需要\n"
    "                       ovmf-ia32）\n"
    "  --help, -h           显示本说明\n"
    "  --version            显示版本，以及找到的 syslinux 和 mtools 的版本\n"
    "\n"
    "写入之前会显示目标并要求输入 yes 确认。所有文件都由本程序自己的 FAT 代码写入：新镜像和\n"
    "--format 的磁盘一次写成，已有的 FAT 分区或镜像先按它实际的分配规划好再写入。引导由系统的\n"
    "syslinux --install 安装（它经由 mtools 写入 ldlinux.sys）。\n"
    "Linux 上不需要像 Windows 版那样先把安装程序写到U盘上、用完再删除。\n"
    "写镜像文件不需要 root 权限，写分区一般需要。\n"
    "\n"
    "以下情况会拒绝写入，并且什么也不写：TARGET 不存在；已挂载；不是 FAT 文件系统；是带分区表的整\n"
    "块磁盘（只有一个 FAT 分区的镜像文件除外；整块磁盘请用 --format）；在装有当前系统的磁盘上；正\n"
    "被另一个 brinlo-usb 写入，或正被其他程序打开（包括 FUSE 挂载，会列出程序和进程号）；是回环设\n"
    "备的后备文件；来源缺少 isolinux/isolinux.cfg、isolinux/initrd.gz、isolinux/menu.c32、server\n"
    "或 linux；来源中有 FAT 保存不了的文件名、在 FAT 上会重名的文件、4 GiB 以上的文件、无法读取的\n"
    "文件、特殊文件，或指向来源文件夹之外的链接（除非加 --follow-links）；TARGET 上有与要写入的文\n"
    "件同名的文件夹（或反过来）；按 FAT 的簇计算空间不够。\n"
    "每一步之后都会直接读取 TARGET 的 FAT 检查结果，只有检查通过才会报告成功。\n"
    "\n"
    "中断：SIGINT（Ctrl-C）、SIGTERM 和 SIGHUP（终端关闭）的处理相同：正在运行的辅助程序连同它的\n"
    "进程组被终止（3 秒后仍在则强制结束），本程序自己的写入在写完手头的一块（几 MiB）或一个文件后\n"
    "停止，并说明完成了哪些步骤、目标上还有什么；没有写完的新镜像不会留下。\n"
    "\n"
    "几个 TARGET：brinlo-usb [选项] TARGET TARGET… 一次制作多个U盘，也可与 --format 或\n"
    "--create-image "
    "一起使用。来源只读取和检查一次；每个目标照常检查，同一个存储的两个名称（同一设备、\n"
    "磁盘和它的分区、镜像和它的回环设备）一起被拒绝；被拒绝的目标列出原因后不写入，其余的在一次确认"
    "\n"
    "后同时写入。终端上每个目标一行进度，日志中每行以目标名开头；一个目标失败不影响其他目标；最后的"
    "\n"
    "表格列出每个目标、稳定名称、结果和写入的内容。\n"
    "\n"
    "--try 的退出码：0 "
    "表示U盘声明的每种固件下内核都启动了（它不声明的固件照样试启动，结果不计入）；\n"
    "4 表示都出现了菜单，但有的固件下内核没有启动；\n"
    "5 表示有的固件下连菜单都没有出现；1 表示无法试启动（目标已挂载，或缺少 QEMU、固件）。\n"
    "\n"
    "退出码：0 表示每一步都成功（几个目标时每个都就绪）；1 表示被拒绝、被取消或某一步失败；\n"
    "2 表示用法错误；3 表示几个目标中只有一部分就绪（表格列出哪些）；\n"
    "128 加信号编号表示被信号中断：130 为 SIGINT，129 为 SIGHUP，143 为 SIGTERM。\n";

// brinlo-usb --try: the drive booted in QEMU.
inline constexpr std::string_view kTryKvmUnusable =
    "KVM 不可用（{reason}），改用 TCG 模拟：启动慢一些，结果相同。";
inline constexpr std::string_view kTryWithKvm = "用 KVM 加速启动。";
// A firmware printed nothing under KVM, so the try is repeated under TCG emulation.
inline constexpr std::string_view kTryKvmSilent =
    "KVM 下 {firmware} 固件没有任何输出，改用 TCG 重试…";
// {packages} appears twice, the second time inside an apt-get install command.
inline constexpr std::string_view kTryMissingMachine =
    "无法在 {firmware} 下试启动：缺少 {missing}。请安装 Debian 软件包 {packages}（sudo apt-get "
    "install {packages}）。";
inline constexpr std::string_view kTryMounted =
    "目标 {target} 所在磁盘的文件系统挂载在 {mount_point}，试启动前请先卸载（umount）。";
inline constexpr std::string_view kTryNoFolder = "无法建立保存截图的文件夹：{folder}";
inline constexpr std::string_view kTryNotStarted = "无法启动 QEMU（{firmware}）：{reason}";
inline constexpr std::string_view kTryStarting =
    "正在用 QEMU 试启动 {target}（{firmware}），不写入它…";
inline constexpr std::string_view kTryMenuSeen = "  菜单：{title}";
inline constexpr std::string_view kTryNoTitle = "（无标题）";
inline constexpr std::string_view kTryMenuInGraphics = "  菜单画在图形屏幕上，见截图。";
// {how} reads as one of the next two texts: the CPU running kernel code, or the kernel's words on
// screen.
inline constexpr std::string_view kTryKernelStarted = "  默认项的内核已启动：{how}。";
inline constexpr std::string_view kTryKernelByRegisters = "处理器在运行 Linux 内核自己的代码";
inline constexpr std::string_view kTryKernelByWords = "它在屏幕上输出“{words}”";
inline constexpr std::string_view kTryStoppedError = "  启动停止：{line}";
// The machine reset after the loader handed over, a kernel panic or triple fault, so no kernel
// started.
inline constexpr std::string_view kTryStoppedReset =
    "  引导程序交出控制后机器复位了（内核崩溃或三重错误），内核没有启动。";
inline constexpr std::string_view kTryStoppedEnded = "  QEMU 在启动中途结束：{reason}";
inline constexpr std::string_view kTryTimeOutMenu = "  {seconds} 秒内没有出现启动菜单。";
inline constexpr std::string_view kTryTimeOutKernel = "  选择默认项后 {seconds} 秒内内核没有启动。";
inline constexpr std::string_view kTryLastRows = "  屏幕上最后的内容：";
inline constexpr std::string_view kTryScreenshot = "  屏幕截图：{path}";
inline constexpr std::string_view kTryFolder = "截图和串口记录保存在文件夹 {folder} 中。";
// Verdicts match kHelp's --try exit codes: all kernels started 0, all menus but not all kernels 4,
// some menu missing 5.
inline constexpr std::string_view kTryVerdictAll = "试启动：每种固件下默认项的内核都启动了。";
inline constexpr std::string_view kTryVerdictMenu =
    "试启动：每种固件下都出现了菜单，但有的固件下内核没有启动。";
inline constexpr std::string_view kTryVerdictNone = "试启动：有的固件下连启动菜单都没有出现。";
inline constexpr std::string_view kTryOneTarget = "--try 一次只试一个目标";
inline constexpr std::string_view kTryWithList = "--try 不能和 --list 一起使用";
inline constexpr std::string_view kTryAfterFailedWrite = "制作没有成功，不试启动。";
inline constexpr std::string_view kTryMenuAfter = "，{seconds} 秒后出现菜单";
inline constexpr std::string_view kTryKernelAfter = "，{seconds} 秒后内核启动";
// What the drive claims, read from its own files as the write reads the tree.
inline constexpr std::string_view kTryClaims = "这个U盘声明能在这些固件下启动：{firmwares}。";
// When the drive's claims cannot be read, every firmware's result counts toward the exit code.
inline constexpr std::string_view kTryClaimsUnknown =
    "读不出这个U盘声明能在哪些固件下启动（{reason}），每种固件的结果都计入退出码。";
inline constexpr std::string_view kTryClaimsNone =
    "按U盘上的文件，默认项在哪种固件下都启动不了，每种固件的结果都计入退出码：{reason}";
inline constexpr std::string_view kTryNoFatVolume = "U盘上没有 FAT 卷";
inline constexpr std::string_view kTryNoConfig = "U盘上没有 {config}，它不是本工具制作的";
inline constexpr std::string_view kTryImageBiosOnly =
    "{file} 作为引导扇区或磁盘映像运行，只有 BIOS 能启动它";
// Results under a firmware the drive does not claim are shown but do not count toward the exit
// code.
inline constexpr std::string_view kTryNotClaimed =
    "  这个U盘不声明能在此固件下启动：{reason}。这里的结果不计入退出码。";
inline constexpr std::string_view kTryClaimedFailed =
    "  "
    "这个U盘声明能在此固件下启动，默认项的内核却没有启动：这是U盘的故障，用这种固件的机器从它启动会"
    "失败。";
inline constexpr std::string_view kTryVerdictAllClaimed =
    "试启动：这个U盘声明的每种固件下，默认项的内核都启动了。";

}  // namespace brinlo::linux_port::texts
