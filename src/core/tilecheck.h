#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Why a tile's bytes are not a complete JPEG image.
enum class TileDefect {
    None,
    NoStartMarker,    // the bytes do not begin with SOI (FF D8)
    NoEndMarker,      // the bytes do not end with EOI (FF D9): cut short
    UnreadableHeader, // the markers up to the first scan do not give an image size
};

struct TileCheck
{
    TileDefect defect = TileDefect::None;
    // For the user, empty when there is no defect: "it has no JPEG end marker (cut short)".
    std::string reason;
    // For an unreadable header: why, in the codec's words or "no image size".
    std::string detail;

    bool complete() const { return defect == TileDefect::None; }
};

// How much of a body CheckTile looks at: the header must lie in the first
// TileHeadBytes, the end marker in the last TileTailBytes.
inline constexpr std::size_t TileHeadBytes = 1u << 20;
inline constexpr std::size_t TileTailBytes = 4096;

// Checks that a non-empty body is a complete JPEG image: it starts with SOI, it ends
// with EOI, after which only NUL and white-space bytes may follow (padding some
// servers add), and TurboJPEG reads a header with a non-zero size from it; the first
// of these that fails is the defect, so a body cut short says so even when the cut
// runs through its header. `head` is the
// body's first bytes (at most TileHeadBytes are looked at), `tail` its last bytes (at
// most TileTailBytes); for a small body both may be the whole body. Empty bytes have
// no start marker. Pure: never throws, whatever the bytes.
TileCheck CheckTile(std::string_view head, std::string_view tail) noexcept;

// The same over a whole body held in memory.
TileCheck CheckTile(std::string_view bytes) noexcept;

} // namespace velmora
