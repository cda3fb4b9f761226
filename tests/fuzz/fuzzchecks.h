#pragma once

#include <stdexcept>
#include <string_view>

// Property checks that the fuzz targets run on every input, and that the regular test
// suite replays on the kept inputs. Each takes arbitrary bytes; an error the code reports
// as velmora::Error is an accepted outcome. A broken property throws PropertyViolation;
// any other exception passes out as well. Either way the input is a finding.
namespace velmora::fuzz {

class PropertyViolation : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// The reader page file's bytes through the Initialise rules: only Error may come out, and
// the folder name made from the title is valid UTF-8 without "/" or NUL, never "." or
// "..", never shaped like a temporary name, and short enough for every book's temporary
// names beside it.
void CheckReaderPage(std::string_view input);

// The page-layout answer: only Error may come out, and a count is never negative.
void CheckPageLayout(std::string_view input);

// The system proxy text: the reduction and the list reading never throw; the reduced
// address holds no scheme, path or credentials and reduces to itself.
void CheckProxyText(std::string_view input);

// Tile files written from the input, stitched with no pauses. Byte 0 picks the tile
// count (12 to 18); the rest is split at "=TILE=" into the tiles' bodies in layout order
// (missing ones are a valid small tile; a body of just "!" means no file). Only Error
// may come out; no tile of the layout is left after a stitch (tiles beyond it stay); no
// page image after an error; a page image that was made is a readable JPEG; nothing else
// is left in the folder.
void CheckStitcher(std::string_view input);

// A tile's body as it came over the wire. CheckTile never throws; it accepts the body
// only when it starts with SOI, ends with EOI followed by nothing but NUL and white
// space, and TurboJPEG reads a non-zero size from its header; otherwise the defect is the
// first of these that fails and it comes with a reason. Reading the body in one piece or
// as its head and tail gives the same answer, and an accepted body cut before its end
// marker is refused as cut short.
void CheckTileBody(std::string_view input);

// A shown title read for its series: never throws; what it finds has a name, a number of
// at least 1, a year of 1900-2099 or none and a month of 1-12 or none, and the books'
// time made from it lies within what a ZIP entry holds.
void CheckIssueSeries(std::string_view input);

} // namespace velmora::fuzz
