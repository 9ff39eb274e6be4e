/*
 * Lays out and recognizes FAT32's FSInfo sector at fixed byte offsets; InfoSector builds a fresh
 * one through PutInfoCounts, which an update can also call on a sector it read.
 */
#include "fat/format/fs_info.h"

#include "core/little_endian.h"

namespace brinlo::fat {
namespace {

constexpr std::size_t kLeadSignatureAt = 0;
constexpr std::uint32_t kLeadSignature = 0x41615252;
constexpr std::size_t kStructSignatureAt = 484;
constexpr std::uint32_t kStructSignature = 0x61417272;
constexpr std::size_t kFreeCountAt = 488;
constexpr std::size_t kNextFreeAt = 492;
constexpr std::size_t kTrailSignatureAt = 508;
constexpr std::uint32_t kTrailSignature = 0xAA550000;

}  // namespace

bool IsInfoSector(std::span<const std::uint8_t> sector) {
    // A span shorter than a sector is refused before any read; the trailing signature is not
    // checked.
    return sector.size() >= kSectorBytes && Le32(sector, kLeadSignatureAt) == kLeadSignature &&
           Le32(sector, kStructSignatureAt) == kStructSignature;
}

Sector InfoSector(std::uint32_t free_clusters, std::uint32_t next_free) {
    // Every byte not set below stays 0.
    Sector s{};
    Put32(&s[kLeadSignatureAt], kLeadSignature);
    Put32(&s[kStructSignatureAt], kStructSignature);
    PutInfoCounts(s, free_clusters, next_free);
    Put32(&s[kTrailSignatureAt], kTrailSignature);
    return s;
}

void PutInfoCounts(std::span<std::uint8_t> sector, std::uint32_t free_clusters,
                   std::uint32_t next_free) {
    Put32(&sector[kFreeCountAt], free_clusters);
    Put32(&sector[kNextFreeAt], next_free);
}

}  // namespace brinlo::fat
