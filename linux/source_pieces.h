// A source file's bytes handed over in pieces, as the writers and the
// comparisons of several targets share them: the comparison takes the
// pieces without knowing who read them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace brinlo::linux_port {

// A stretch of a source file: its bytes, or `zeros` bytes of a hole.
struct SourcePiece {
    std::span<const std::uint8_t> bytes;
    std::uint64_t zeros = 0;
};

// One file's pieces in order; a piece stays valid until the next is asked for.
class PieceSource {
public:
    virtual ~PieceSource() = default;
    // The next piece; nothing once the file is done.
    virtual std::expected<std::optional<SourcePiece>, std::string> Next() = 0;
};

}  // namespace brinlo::linux_port
