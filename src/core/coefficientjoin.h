#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"

namespace velmora {

// One JPEG to be placed on a page, its top-left corner at (x, y), at its own size.
struct JoinPiece
{
    std::string_view jpeg;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The data of piece `index` could not be decoded (damaged or cut short); `reason` is the
// codec's own text. Trying again cannot help.
class DamagedPiece : public Error
{
public:
    DamagedPiece(int index, const std::string &reason)
        : Error(ErrorKind::Reason, {reason}), m_index(index) {}

    int index() const noexcept { return m_index; }

private:
    int m_index;
};

// A growing output buffer, kept from page to page.
class JoinOutput
{
public:
    JoinOutput() = default;
    ~JoinOutput();
    JoinOutput(const JoinOutput &) = delete;
    JoinOutput &operator=(const JoinOutput &) = delete;

    std::string_view bytes() const noexcept
    {
        return {reinterpret_cast<const char *>(m_data), m_size};
    }

private:
    friend struct JoinDestination;
    unsigned char *m_data = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};

// Joins `pieces` into one width x height JPEG without decoding them to pixels: each
// piece's DCT blocks are copied to their place, so the page decodes to the pieces' own
// samples. Later pieces cover earlier ones; pixels no piece covers get the grey
// `background` (0-255) in every channel.
//
// That is exact only under conditions checked (the last one while reading); when one
// fails this returns false and `output` holds nothing of use:
// - every piece is a greyscale, YCbCr, or (with Adobe's marker) CMYK or YCCK JPEG, all
//   with the same colour model, sampling factors and quantisation table values (those
//   their blocks were quantised with);
// - every piece lies within the page, its x and y multiples of the MCU size, and every
//   MCU of the page shows only the pixels of the last piece reaching into it (a piece
//   may end inside an MCU only where a later piece covers the rest, or at the page's edge);
// - MCUs no piece reaches into can be filled with DC-only blocks that decode exactly
//   to `background` (never for CMYK and YCCK).
// Throws DamagedPiece when a piece's data cannot be read, Error for anything else
// (such as memory running out while encoding).
bool JoinCoefficients(std::span<const JoinPiece> pieces, int width, int height,
                      int background, bool optimiseHuffman, JoinOutput &output);

} // namespace velmora
