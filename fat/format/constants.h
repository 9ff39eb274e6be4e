// The numbers FAT itself fixes, in one place for the reader, the writer
// and the boot-sector parser.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brinlo::fat {

inline constexpr std::uint32_t kSectorBytes = 512;
inline constexpr std::uint32_t kFirstCluster = 2;
// FAT32's end-of-chain mark as this engine writes it; readers take any
// value from 0x0FFFFFF8 up.
inline constexpr std::uint32_t kEndOfChain = 0x0FFFFFFF;
// Past this many clusters FAT32 would reach its bad-cluster mark.
inline constexpr std::uint32_t kMostFat32Clusters = 0x0FFFFFF5 - kFirstCluster;

inline constexpr std::size_t kDirEntryBytes = 32;
// A FAT folder ends at this many entries, long-name records included.
inline constexpr std::size_t kMaxFolderEntries = 65536;

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolumeLabel = 0x08;
inline constexpr std::uint8_t kAttrFolder = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;
// All four low bits: a long-name record, not a file.
inline constexpr std::uint8_t kAttrLongName = 0x0F;
// The first name byte of an entry that was deleted.
inline constexpr std::uint8_t kDeletedEntry = 0xE5;

}  // namespace brinlo::fat
