// The texts both front ends show, in one place, as UTF-8. The completion
// message is the product's own and must not be reworded. Each platform
// keeps its own texts beside its code (win32/win32_texts.h,
// linux/linux_texts.h), the confirmation question among them.
#pragma once

#include <string_view>

namespace brinlo::texts {

inline constexpr std::string_view kConfirmCaption = "请确认";

inline constexpr std::string_view kDoneCaption = "系统提示";
inline constexpr std::string_view kDoneText = "制作成功，请将引导模式改为usb-hdd引导";

inline constexpr std::string_view kErrorCaption = "制作失败";
inline constexpr std::string_view kWarningCaption = "请注意";

inline constexpr std::string_view kStepNotStarted = "第 {step} 步（{what}）无法启动，制作已停止。";
inline constexpr std::string_view kStepFailed =
    "第 {step} 步（{what}）失败，退出码 {code}，制作已停止。";
// The command said it succeeded, but reading the drive back disagreed.
inline constexpr std::string_view kStepUnverified =
    "第 {step} 步（{what}）报告成功，但读回U盘后发现结果不完整，制作已停止。";

// What each step does, for the failure message.
inline constexpr std::string_view kCopyFileWhat = "复制 {source} 到 {target}";
inline constexpr std::string_view kCopyFolderWhat = "复制文件夹 {source} 到 {target}";
inline constexpr std::string_view kInstallWhat = "在 {drive} 上安装 SYSLINUX 引导";

}  // namespace brinlo::texts
