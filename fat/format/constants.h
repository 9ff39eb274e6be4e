// The numbers FAT itself fixes, in one place for the reader, the writer
// and the boot-sector parser: sizes, marks, and where a directory entry
// keeps its fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace brinlo::fat {

inline constexpr std::uint32_t kSectorBytes = 512;
using Sector = std::array<std::uint8_t, kSectorBytes>;
// Sector 0 of a disk and a volume's boot sector both end in 0x55 0xAA.
inline constexpr std::size_t kBootSignatureAt = 510;
inline constexpr std::uint8_t kBootSignature[2] = {0x55, 0xAA};
// The media byte of a fixed disk, in the boot sector and FAT entry 0.
inline constexpr std::uint8_t kFixedDiskMedia = 0xF8;

inline constexpr std::uint32_t kFirstCluster = 2;
// FAT32's end-of-chain mark as this engine writes it; readers take any
// value from 0x0FFFFFF8 up.
inline constexpr std::uint32_t kEndOfChain = 0x0FFFFFFF;
// Past this many clusters FAT32 would reach its bad-cluster mark.
inline constexpr std::uint32_t kMostFat32Clusters = 0x0FFFFFF5 - kFirstCluster;

inline constexpr std::size_t kDirEntryBytes = 32;
// Where a short entry keeps its fields, from the start of its 32 bytes.
inline constexpr std::size_t kEntryName = 0;  // 8 + 3 bytes, no dot
inline constexpr std::size_t kEntryNameBytes = 11;
inline constexpr std::size_t kEntryAttributes = 11;
inline constexpr std::size_t kEntryCaseFlags = 12;
inline constexpr std::size_t kEntryCreatedCentiseconds = 13;
inline constexpr std::size_t kEntryCreatedTime = 14;
inline constexpr std::size_t kEntryCreatedDate = 16;
inline constexpr std::size_t kEntryAccessedDate = 18;
inline constexpr std::size_t kEntryClusterHigh = 20;
inline constexpr std::size_t kEntryModifiedTime = 22;
inline constexpr std::size_t kEntryModifiedDate = 24;
inline constexpr std::size_t kEntryClusterLow = 26;
inline constexpr std::size_t kEntryFileSize = 28;
// A long-name record's own fields; its attributes sit where a short
// entry's do.
inline constexpr std::size_t kRecordOrder = 0;
inline constexpr std::size_t kRecordChecksum = 13;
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
