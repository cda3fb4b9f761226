/*
 * Tests CheckTile, which sorts a downloaded tile body into a TileDefect with a reason string. It
 * runs a table of sound and damaged bodies, every truncation of two complete JPEGs, and the
 * two-argument form that judges a large body from a head and a separate tail. Bodies come from
 * solidJpeg and from encode, which uses TurboJPEG so that greyscale and CMYK frames are covered as
 * well.
 */
#include "core/tilecheck.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "core/jpeghandles.h"
#include "support/jpegfixture.h"

using namespace velmora;

namespace {

// A 40 x 24 JPEG made from pixels of `format` with `subsampling`: RGB, grey or CMYK.
std::string encode(TJPF format, TJSAMP subsampling)
{
    // The buffer holds width times height times the format's bytes per pixel, e.g. 40 * 24 * 4 =
    // 3840 for CMYK. Each byte is i * 7 truncated, so the image is not flat.
    const int width = 40, height = 24;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * tjPixelSize[format]);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    const TjHandle compressor(tjInitCompress());
    unsigned char *output = nullptr;
    unsigned long size = 0;
    // A pitch of 0 makes TurboJPEG take width times pixel size as the row stride; quality is 85
    // and no flags are set.
    const int result = tjCompress2(compressor.get(), pixels.data(), width, 0, height, format, &output, &size,
                                   subsampling, 85, 0);
    const TjBuffer owned(output);
    if (result != 0)
        ADD_FAILURE() << tjGetErrorStr2(compressor.get());
    return std::string(reinterpret_cast<const char *>(owned.get()), size);
}

} // namespace

TEST(TileCheck, JudgesTheMarkersAndTheHeader)
{
    const std::string jpeg = solidJpeg(60, 80, {200, 40, 40});
    const std::string cut = jpeg.substr(0, jpeg.size() - 2);
    std::string badHeader = jpeg;
    // Overwrites 40 bytes right after the start marker, so the body still starts with SOI and ends
    // with EOI but its header segments are gone; only the header reading can refuse it.
    badHeader.replace(2, 40, std::string(40, '\x11'));
    struct Row
    {
        const char *name;
        std::string bytes;
        TileDefect defect;
        const char *reason; // start of the reason; empty when complete
    };
    const std::vector<Row> rows = {
        {"4:2:0 colour", jpeg, TileDefect::None, ""},
        {"greyscale", encode(TJPF_GRAY, TJSAMP_GRAY), TileDefect::None, ""},
        {"CMYK", encode(TJPF_CMYK, TJSAMP_444), TileDefect::None, ""},
        {"line end after the end marker", jpeg + "\r\n", TileDefect::None, ""},
        {"NUL padding after the end marker", jpeg + std::string(100, '\0'), TileDefect::None, ""},
        {"empty", "", TileDefect::NoStartMarker, "it does not start with a JPEG start marker"},
        {"one byte", "\xFF", TileDefect::NoStartMarker, "it does not start with a JPEG start marker"},
        {"an HTML error page", "<html><body>404</body></html>", TileDefect::NoStartMarker,
         "it does not start with a JPEG start marker"},
        {"start and end marker only", "\xFF\xD8\xFF\xD9", TileDefect::UnreadableHeader,
         "its JPEG header cannot be read ("},
        {"damaged header", badHeader, TileDefect::UnreadableHeader, "its JPEG header cannot be read ("},
        {"end marker missing", cut, TileDefect::NoEndMarker, "it has no JPEG end marker (cut short)"},
        {"cut short, padded with NULs", cut + std::string(10, '\0'), TileDefect::NoEndMarker,
         "it has no JPEG end marker (cut short)"},
        {"text after the end marker", jpeg + "<!-- served by -->", TileDefect::NoEndMarker,
         "it has no JPEG end marker (cut short)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const TileCheck check = CheckTile(row.bytes);
        EXPECT_EQ(check.defect, row.defect);
        EXPECT_EQ(check.complete(), row.defect == TileDefect::None);
        // rfind(prefix, 0) == 0 checks that the reason starts with the expected text. An empty
        // expected prefix matches any reason, so accepted bodies are pinned to an empty reason
        // separately.
        EXPECT_EQ(check.reason.rfind(row.reason, 0), 0u) << check.reason;
        if (row.defect == TileDefect::None) {
            EXPECT_EQ(check.reason, "");
        }
    }
}

// Wherever a transfer stops, what arrived is not taken for a tile.
TEST(TileCheck, EveryCutOfACompleteJpegIsRefused)
{
    for (const std::string &jpeg : {solidJpeg(60, 80, {10, 200, 90}), encode(TJPF_CMYK, TJSAMP_444)}) {
        ASSERT_TRUE(CheckTile(jpeg).complete());
        // Lengths 0 to size - 1 cover every proper prefix, from the empty body to the one missing
        // only the final marker byte.
        for (std::size_t length = 0; length < jpeg.size(); ++length)
            ASSERT_FALSE(CheckTile(jpeg.substr(0, length)).complete()) << "cut after " << length << " bytes";
    }
}

// A body too large to hold is judged by its first and last bytes.
TEST(TileCheck, HeadAndTailOfALargeBody)
{
    const std::string jpeg = encode(TJPF_RGB, TJSAMP_420);
    // The middle stands for entropy-coded data the check never sees.
    const std::string middle(TileHeadBytes, '\x55');
    const std::string head = jpeg + middle;
    // The head ends in filler, yet it is accepted when the tail holds the real JPEG's last 100
    // bytes and refused when the tail is filler. So the end marker is judged from the tail, and
    // the start marker only from the head.
    EXPECT_TRUE(CheckTile(head, jpeg.substr(jpeg.size() - 100)).complete());
    EXPECT_EQ(CheckTile(head, middle).defect, TileDefect::NoEndMarker);
    EXPECT_EQ(CheckTile(middle, jpeg).defect, TileDefect::NoStartMarker);
}
