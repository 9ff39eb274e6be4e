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
inline constexpr std::string_view kInstallerChanged =
    "U盘上的 SYSLINUX 安装程序 {path} 在写入后被别的程序改动了。为安全起见没有运行它，"
    "制作已停止。请关闭可能改动U盘的程序后重新制作。";
inline constexpr std::string_view kInstallerUnreadable =
    "无法读回U盘上的 SYSLINUX 安装程序 {path}，为安全起见没有运行它。";
inline constexpr std::string_view kDriveBusy =
    "{drive} 所在的U盘正在由另一个制作程序写入（也可能是通过别的盘符），请等它结束后再试。";
inline constexpr std::string_view kRunningFromTarget =
    "本程序正从 {drive} 上运行。请把程序和 isolinux、server、linux 文件夹放到别的盘上，再制作 "
    "{drive}。";
// A source tree and a drive that overlap.
inline constexpr std::string_view kSourceOnDrive =
    "源文件夹 {folder} 就在 {drive} 上，制作时会覆盖它自己。请把本程序和 isolinux、server、linux "
    "文件夹放到别的盘上，再制作 {drive}。U盘没有改动。";
inline constexpr std::string_view kDriveInSource =
    "{drive} 指向源文件夹里的 {folder}，复制时会把复制出的文件再复制进去。请输入真正的U盘盘符。"
    "U盘没有改动。";
inline constexpr std::string_view kSourceHint =
    "请把本程序放在 isolinux、server、linux 三个文件夹所在的文件夹中（现在是 {folder}）。";
inline constexpr std::string_view kFreeUnknown = "无法读出 {drive} 的可用空间：{reason}";
// The system's own words, after a message that says what failed.
inline constexpr std::string_view kSystemReason = "系统说明：{reason}";

// A program beside the Brinlo folders that cmd would run instead of the
// system's command.
inline constexpr std::string_view kStandInCommand =
    "文件夹 {folder} 里有 {file}，复制时 cmd 会把它当作系统的 {command} 命令运行。"
    "为安全起见不能制作，U盘没有改动。请删除或移走这个文件后重试。";

// The read-back after a step: files at the right size that the step did
// not replace.
inline constexpr std::string_view kStaleOnDrive =
    "复制后检查U盘，以下文件仍是U盘上原有的旧文件（修改时间与源文件不同），这一步没有替换它们：{"
    "list}";
// Said under the read-back's findings when the drive has no room left.
inline constexpr std::string_view kDriveFull =
    "{drive} 已经没有可用空间（U盘已满），所以上面的文件没有复制完整。"
    "请换用更大的U盘，或删除U盘上不需要的文件后重新制作。";
// Folders xcopy /s does not make, named before the question.
inline constexpr std::string_view kEmptyFoldersLeftOut =
    "以下文件夹是空的，复制时不会出现在U盘上（xcopy /s 不复制空文件夹）：{list}";

// The same file, found right before a step, after the checks had passed.
inline constexpr std::string_view kStandInCommandAppeared =
    "文件夹 {folder} 里出现了 {file}，复制时 cmd 会把它当作系统的 {command} 命令运行。"
    "为安全起见制作已停止，这一步没有执行。请删除或移走这个文件后重新制作。";

// What an exit code means, on the line under a failed step's message.
inline constexpr std::string_view kExitCodeMeaning = "{command} 退出码 {code} 表示{meaning}";
inline constexpr std::string_view kXcopyNothingFound = "没有找到要复制的文件。";
inline constexpr std::string_view kXcopyInterrupted = "复制被中断（按了 Ctrl+C）。";
inline constexpr std::string_view kXcopyInitFailed =
    "初始化出错：内存或磁盘空间不足，或者驱动器、路径无效。";
inline constexpr std::string_view kXcopyWriteFailed = "磁盘写入出错。";
inline constexpr std::string_view kCopyNotCopied =
    "文件没有复制成功：找不到源文件，或者目标无法写入。";
inline constexpr std::string_view kConsoleClosed =
    "退出码 {code} 表示命令窗口被关闭或按了 Ctrl+C，命令没有执行完。";

// A run the user stopped: the step it ended, the steps done before it
// (the checks and the installer's writing count as steps 1 and 2) and
// what the drive holds now.
inline constexpr std::string_view kStoppedReport =
    "已按要求在第 {step} 步（{what}）停止制作，这一步没有做完。\n"
    "前 {done} 步已完成，U盘上现在有：{holds}。\n"
    "SYSLINUX 安装程序已从U盘删除，U盘还不能用来启动；重新制作即可补全。";
inline constexpr std::string_view kStoppedNothingYet = "本程序还没有复制任何文件";

// At start-up, installers an earlier run left behind.
inline constexpr std::string_view kLeftoverCaption = "系统提示";
inline constexpr std::string_view kLeftoverRemoved =
    "上次制作没有正常结束，U盘上留下了本程序写入的 SYSLINUX 安装程序，现已删除：{list}。"
    "那次制作没有完成，请重新制作。";

// A step that has written nothing for a long time (a copy that hangs).
inline constexpr std::string_view kStallCaption = "请注意";
inline constexpr std::string_view kStallText =
    "第 {step} 步已经 {seconds} 秒没有向U盘写入任何内容，可能卡住了。\n"
    "要停止制作吗？选“否”则继续等待。";

// The window while a run is in progress: the start button stops it, the
// caption tells the step, and the button or a close request asks this.
inline constexpr std::string_view kStopButton = "停止";
inline constexpr std::string_view kRunningCaption = "{caption} - 第 {step}/{last} 步";
inline constexpr std::string_view kBusyCaption = "请稍候";
inline constexpr std::string_view kBusyText =
    "正在制作。现在停止，U盘上会留下没有做完的内容，还不能用来启动。\n要停止制作吗？";

// The UEFI loader the program writes itself after the seven steps.
inline constexpr std::string_view kDoneUefi =
    "这个U盘在 UEFI 下也能启动（UEFI 启动文件在 \\EFI\\BOOT，需在固件设置中关闭安全启动）。";
inline constexpr std::string_view kEfiModulesLeftOut =
    "以下模块没有 UEFI 版本，在 UEFI 下不能使用：{modules}";
inline constexpr std::string_view kEfiCarriedBroken =
    "本程序内置的 UEFI 启动文件不完整，无法制作：{reason}";
inline constexpr std::string_view kEfiFailed =
    "BIOS 启动部分已经做好，但写入 UEFI 启动文件时出错，这个U盘在 UEFI 下不能启动：";
inline constexpr std::string_view kEfiFolderNotMade = "无法在U盘上建立文件夹 {path}。";
inline constexpr std::string_view kEfiFileNotWritten = "无法写入文件 {path}。";
inline constexpr std::string_view kEfiFileNotRead = "写入后无法读回文件 {path}。";
inline constexpr std::string_view kEfiFileDiffers =
    "写入后读回的文件 {path} 与写入的内容不同（应为 {expected} 字节，读到 {found} 字节），"
    "U盘可能有故障。";

}  // namespace brinlo::win32::texts
