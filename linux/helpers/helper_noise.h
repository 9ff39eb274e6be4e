// What helpers print that tells the user nothing: syslinux complains that
// a descriptor or an image has no disk geometry, once per write and without
// a line end, though it needs none at a partition's offset.
#pragma once

#include <string>
#include <string_view>

namespace brinlo::linux_port {

// `text` without the known noise, each remaining message on its own line.
std::string WithoutHelperNoise(std::string_view text);

}  // namespace brinlo::linux_port
