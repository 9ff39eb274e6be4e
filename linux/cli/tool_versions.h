// What --version reports: the tool's own version and those of the helper
// programs it would run, as they name them themselves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "linux/helpers/child_process.h"

namespace brinlo::linux_port {

// The first word of a program's version banner that starts with a digit
// and holds a dot: "6.04" in "syslinux 6.04  Copyright 1994-2015 ...".
std::optional<std::string> VersionNumberIn(std::string_view banner);

// Runs `ask` (e.g. {"syslinux", "--version"}); none when the program is
// not found or names no version.
std::optional<std::string> HelperVersion(const Argv& ask, const Environment& env);

// The whole report, in the user's language.
std::string VersionReport(const Environment& env);

}  // namespace brinlo::linux_port
