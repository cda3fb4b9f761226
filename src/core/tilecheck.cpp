/*
 * Checks a tile's bytes, in order, for a start marker, an end marker past any trailing padding and
 * a header TurboJPEG can read, and returns the first defect. The one-argument form takes its tail
 * from the body and passes to the two-argument form.
 */
#include "core/tilecheck.h"

#include <turbojpeg.h>

#include "core/jpeghandles.h"

namespace velmora {

namespace {

TileCheck defect(TileDefect kind, std::string reason, std::string detail = {}) noexcept
{
    // Building the strings may throw bad_alloc; the kind alone is returned then, to keep the
    // noexcept.
    try {
        return TileCheck{kind, std::move(reason), std::move(detail)};
    } catch (...) {
        return TileCheck{kind, {}, {}};
    }
}

bool isPadding(unsigned char byte)
{
    return byte == 0 || byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

} // namespace

TileCheck CheckTile(std::string_view head, std::string_view tail) noexcept
{
    if (head.size() > TileHeadBytes)
        head = head.substr(0, TileHeadBytes);
    if (tail.size() > TileTailBytes)
        tail = tail.substr(tail.size() - TileTailBytes);

    // Empty bytes fail here, as NoStartMarker.
    if (head.size() < 2 || static_cast<unsigned char>(head[0]) != 0xFF
        || static_cast<unsigned char>(head[1]) != 0xD8)
        return defect(TileDefect::NoStartMarker, "it does not start with a JPEG start marker");

    // Trailing NUL and white-space bytes are stepped over before the end marker is looked for.
    std::size_t end = tail.size();
    while (end > 0 && isPadding(static_cast<unsigned char>(tail[end - 1])))
        --end;
    // Inside the entropy-coded data FF is only ever followed by 00 or a restart
    // marker, so FF D9 at the end is the image's own end marker.
    if (end < 2 || static_cast<unsigned char>(tail[end - 2]) != 0xFF
        || static_cast<unsigned char>(tail[end - 1]) != 0xD9)
        return defect(TileDefect::NoEndMarker, "it has no JPEG end marker (cut short)");

    // The handle is freed on every return.
    const TjHandle decoder(tjInitDecompress());
    if (!decoder)
        return defect(TileDefect::UnreadableHeader, "its JPEG header cannot be read (out of memory)",
                      "out of memory");
    int width = 0, height = 0, subsampling = -1, colourspace = -1;
    // Only the head is given, so the header markers must lie in its first TileHeadBytes.
    const int read = tjDecompressHeader3(decoder.get(), reinterpret_cast<const unsigned char *>(head.data()),
                                         static_cast<unsigned long>(head.size()), &width, &height,
                                         &subsampling, &colourspace);
    if (read != 0)
        return defect(TileDefect::UnreadableHeader,
                      std::string("its JPEG header cannot be read (") + tjGetErrorStr2(decoder.get()) + ")",
                      tjGetErrorStr2(decoder.get()));
    // A header that reads with a zero size still counts as unreadable.
    if (width < 1 || height < 1)
        return defect(TileDefect::UnreadableHeader, "its JPEG header cannot be read (no image size)",
                      "no image size");
    return {};
}

TileCheck CheckTile(std::string_view bytes) noexcept
{
    // A body no longer than TileTailBytes is its own tail.
    const std::string_view tail = bytes.size() > TileTailBytes ? bytes.substr(bytes.size() - TileTailBytes) : bytes;
    return CheckTile(bytes, tail);
}

} // namespace velmora
