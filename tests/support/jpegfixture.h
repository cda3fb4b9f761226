#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "site/fakesite.h"

// The colours of the fake site's tiles, so test images and served tiles compare alike.
using Rgb = velmora::site::Rgb;

// A decoded image, packed RGB rows top to bottom.
struct DecodedJpeg
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Rgb pixel(int x, int y) const;
};

// The bytes of a JPEG image of one colour (4:2:0), made with TurboJPEG.
std::string solidJpeg(int width, int height, Rgb colour, int quality = 95);

// Writes solidJpeg(...) to `path`.
void writeSolidJpeg(const std::string &path, int width, int height, Rgb colour, int quality = 95);

// Decodes a JPEG file to RGB; throws std::runtime_error naming the file when it cannot.
DecodedJpeg decodeJpeg(const std::string &path);

// Decodes JPEG data to RGB; a warning (such as data cut short) counts as failure.
// Throws std::runtime_error naming `what` when it cannot.
DecodedJpeg decodeJpegBytes(const std::string &bytes, const std::string &what);

// True when every channel differs by at most `tolerance`.
bool nearColour(Rgb actual, Rgb expected, int tolerance);

// "(r,g,b)", for failure messages.
std::string describe(Rgb colour);

// How texturedJpeg() encodes, through libjpeg so that every option of the format is at hand.
struct JpegSettings
{
    enum class Model { Colour, Grey, Cmyk, Ycck };
    Model model = Model::Colour;
    int quality = 85;
    int hSampling = 2; // of the first component: 2x2 is 4:2:0, 1x1 is 4:4:4
    int vSampling = 2;
    bool progressive = false;
    int restartRows = 0; // a restart marker every so many MCU rows; 0 for none
};

// A scanned-page look (soft gradients, dark strokes, noise), different for every seed:
// re-encoding loss shows on it where flat colour would hide it. CMYK tiles hold the
// texture as C, M, Y with K = 255 in the stored (Adobe, inverted) values, so that
// browsers show them in the same colours as the RGB texture.
std::string texturedJpeg(int width, int height, int seed, const JpegSettings &settings = {});

// A CMYK (or YCCK) JPEG of one colour, given as the values stored in the file.
std::string solidCmykJpeg(int width, int height, std::array<std::uint8_t, 4> cmyk, bool ycck = false);

// The quantised DCT blocks of a JPEG, per component, as libjpeg reads them.
struct JpegCoefficients
{
    struct Component
    {
        int hSampling = 0;
        int vSampling = 0;
        int widthInBlocks = 0; // blocks that hold image samples
        int heightInBlocks = 0;
        int stride = 0; // blocks per stored row (padded to whole MCUs)
        std::vector<std::array<std::int16_t, 64>> blocks;
        std::array<std::uint16_t, 64> quant{};

        const std::array<std::int16_t, 64> &block(int x, int y) const
        {
            return blocks.at(static_cast<std::size_t>(y) * stride + x);
        }
    };
    int width = 0;
    int height = 0;
    int mcuWidth = 0; // in pixels
    int mcuHeight = 0;
    bool progressive = false;
    std::vector<Component> components;
};

// Throws std::runtime_error naming `what` when the data cannot be read.
JpegCoefficients readCoefficients(const std::string &bytes, const std::string &what);

// Peak signal-to-noise ratio in dB of `actual` against `expected` over the pixels where
// `mask` (one entry per pixel of `expected`, may be empty for all) is true; infinity
// when they are identical there. Both images have the same size.
double psnr(const DecodedJpeg &actual, const DecodedJpeg &expected,
            const std::vector<bool> &mask = {});
