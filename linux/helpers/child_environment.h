// The environment the helper programs run in, made explicitly instead of
// inherited, so the user's locale and mtools settings cannot change what
// ends up on the drive.
#pragma once

#include "linux/helpers/child_process.h"

namespace brinlo::linux_port {

// The caller's PATH (plus the sbin folders, where mkfs.fat lives), a UTF-8
// locale so mtools writes Chinese file names as long names, and mtools
// told not to refuse images whose geometry it finds odd.
Environment ChildEnvironment();

}  // namespace brinlo::linux_port
