/*
 * Builds JPEG fixtures for tests and inspects JPEG output. texturedJpeg and solidCmykJpeg render
 * pixels and hand them to encode, which drives libjpeg with every option in JpegSettings; any
 * libjpeg error there aborts the test. readCoefficients reads the quantised DCT blocks through
 * libjpeg, with a setjmp-based error manager that turns errors and warnings into exceptions.
 * decodeJpegBytes decodes to RGB with TurboJPEG, converting CMYK and YCCK by multiplying each
 * channel with K. psnr, nearColour and describe compare the decoded results.
 */
#include "support/jpegfixture.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>
#include <turbojpeg.h>

#include "core/atomicfile.h"
#include "core/jpeghandles.h"

namespace {

using velmora::TjHandle;

// Fixtures are made from known-good data: a libjpeg error here is a fault in the test.
[[noreturn]] void abortOnJpegError(j_common_ptr info)
{
    // libjpeg's default error_exit would call exit(). Aborting instead prints the message and
    // stops the test at the fault.
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    std::fprintf(stderr, "libjpeg failed in a test fixture: %s\n", message);
    std::abort();
}

// Reading is asked of damaged data too: errors and warnings fail the read.
struct ReadErrors
{
    // pub must stay the first member: libjpeg hands back only the jpeg_error_mgr pointer, and
    // failRead casts it back to ReadErrors.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void failRead(j_common_ptr info)
{
    auto *errors = reinterpret_cast<ReadErrors *>(info->err);
    (*info->err->format_message)(info, errors->message);
    // Jumps back to the setjmp in readInto, which then returns false.
    std::longjmp(errors->jump, 1);
}

void warnRead(j_common_ptr info, int level)
{
    // libjpeg passes -1 for warnings about damaged data; levels of 0 and up are trace messages and
    // are ignored.
    if (level < 0)
        failRead(info);
}

std::string encode(int width, int height, int components, const std::vector<unsigned char> &pixels,
                   const JpegSettings &settings)
{
    // The output goes to a buffer that jpeg_mem_dest allocates and grows; it is copied out and
    // freed at the end.
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = abortOnJpegError;
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // The input colour space follows the component count: 1 is grey, 3 is RGB and 4 is CMYK.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // jpeg_set_defaults must follow in_color_space and input_components, since it derives the
    // file's colour space from them. The next calls override that choice for Cmyk and Ycck.
    jpeg_set_defaults(&info);
    if (settings.model == JpegSettings::Model::Cmyk)
        jpeg_set_colorspace(&info, JCS_CMYK);
    if (settings.model == JpegSettings::Model::Ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    // TRUE limits the quantisation tables to baseline 8-bit values.
    jpeg_set_quality(&info, settings.quality, TRUE);
    // Only Colour and Ycck have a luma first component, so only they get the requested sampling.
    // Grey and Cmyk keep the factors libjpeg set.
    if (settings.model == JpegSettings::Model::Colour || settings.model == JpegSettings::Model::Ycck) {
        info.comp_info[0].h_samp_factor = settings.hSampling;
        info.comp_info[0].v_samp_factor = settings.vSampling;
    }
    if (settings.progressive)
        jpeg_simple_progression(&info);
    // Counted in MCU rows. With 4:2:0, 1 means a marker every 16 pixel rows.
    info.restart_in_rows = settings.restartRows;
    jpeg_start_compress(&info, TRUE);
    const std::size_t pitch = static_cast<std::size_t>(width) * components;
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines takes non-const rows, hence the const_cast on the caller's pixels.
        auto *row = const_cast<unsigned char *>(pixels.data() + info.next_scanline * pitch);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // size is the final length of the compressed data that libjpeg wrote into buffer.
    std::string bytes(reinterpret_cast<const char *>(buffer), size);
    std::free(buffer);
    return bytes;
}

} // namespace

std::string texturedJpeg(int width, int height, int seed, const JpegSettings &settings)
{
    // Grey gives 1 component, Colour 3, and Cmyk or Ycck 4.
    const int components = settings.model == JpegSettings::Model::Grey ? 1
                           : settings.model == JpegSettings::Model::Colour ? 3
                                                                           : 4;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * components);
    // The seed fixes the noise sequence, so the same seed always gives the same image.
    std::uint32_t state = 0x9E3779B9u * static_cast<std::uint32_t>(seed + 1);
    // An xorshift step. state % 9 - 4 gives noise from -4 to 4.
    auto noise = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<int>(state % 9) - 4;
    };
    unsigned char *p = pixels.data();
    for (int y = 0; y < height; ++y) {
        // Text lines are 8 rows out of every 22, shifted by the seed; for seed 0 these are rows
        // 0–7, 22–29 and so on.
        const bool printLine = (y + seed * 7) % 22 < 8;
        for (int x = 0; x < width; ++x) {
            int r = 190 + static_cast<int>(45 * std::sin(0.05 * x + 0.7 * seed));
            int g = 180 + static_cast<int>(50 * std::sin(0.04 * y + 0.3 * seed));
            int b = 160 + static_cast<int>(55 * std::cos(0.03 * (x + y) + seed));
            // Within a text line, two lattice patterns mark the stroke pixels, which are darkened
            // by about 140 per channel.
            if (printLine && ((x / 2 * 7 + y / 2 * 3 + seed) % 11 < 4 || (x / 9 + y / 4) % 5 == 0)) {
                r -= 150;
                g -= 140;
                b -= 130;
            }
            // One noise value per pixel is added to all three channels, so the noise shows as
            // brightness, not hue.
            const int n = noise();
            r = std::clamp(r + n, 0, 255);
            g = std::clamp(g + n, 0, 255);
            b = std::clamp(b + n, 0, 255);
            if (components == 1) {
                *p++ = static_cast<unsigned char>((r * 299 + g * 587 + b * 114) / 1000);
            } else {
                *p++ = static_cast<unsigned char>(r);
                *p++ = static_cast<unsigned char>(g);
                *p++ = static_cast<unsigned char>(b);
                // C, M and Y take r, g and b, and K is 255.
                if (components == 4)
                    *p++ = 255;
            }
        }
    }
    return encode(width, height, components, pixels, settings);
}

std::string solidCmykJpeg(int width, int height, std::array<std::uint8_t, 4> cmyk, bool ycck)
{
    // Every pixel holds the same four stored values.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        std::copy(cmyk.begin(), cmyk.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i));
    JpegSettings settings;
    settings.model = ycck ? JpegSettings::Model::Ycck : JpegSettings::Model::Cmyk;
    // Model, quality and progression are set here; the sampling fields keep their defaults, so a
    // YCCK image gets 2x2 sampling on its first component.
    settings.quality = 95;
    return encode(width, height, 4, pixels, settings);
}

namespace {

// Runs the read with the error manager armed; holds nothing with a destructor.
bool readInto(jpeg_decompress_struct &info, ReadErrors &errors, const std::string &bytes,
              jvirt_barray_ptr *&arrays)
{
    // setjmp returns nonzero when failRead jumps back after an error in any call below, including
    // jpeg_create_decompress.
    if (setjmp(errors.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Returns one virtual block array per component; the arrays stay valid until
    // jpeg_destroy_decompress.
    arrays = jpeg_read_coefficients(&info);
    return true;
}

} // namespace

JpegCoefficients readCoefficients(const std::string &bytes, const std::string &what)
{
    jpeg_decompress_struct info{};
    ReadErrors errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = failRead;
    errors.pub.emit_message = warnRead;
    jvirt_barray_ptr *arrays = nullptr;
    // info was zero-initialised, so destroying it is valid however far the read got.
    if (!readInto(info, errors, bytes, arrays)) {
        jpeg_destroy_decompress(&info);
        throw std::runtime_error("while reading the coefficients of " + what + ": " + errors.message);
    }
    JpegCoefficients result;
    result.width = static_cast<int>(info.image_width);
    result.height = static_cast<int>(info.image_height);
    // An MCU spans the largest sampling factor times 8 pixels; 4:2:0 gives 16 by 16.
    result.mcuWidth = info.max_h_samp_factor * DCTSIZE;
    result.mcuHeight = info.max_v_samp_factor * DCTSIZE;
    result.progressive = info.progressive_mode != 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        JpegCoefficients::Component &out = result.components.emplace_back();
        out.hSampling = component.h_samp_factor;
        out.vSampling = component.v_samp_factor;
        out.widthInBlocks = static_cast<int>(component.width_in_blocks);
        out.heightInBlocks = static_cast<int>(component.height_in_blocks);
        // Blocks are copied row by row at widthInBlocks per row, so stride equals widthInBlocks
        // here.
        out.stride = out.widthInBlocks;
        // jpeglib.h keeps quantval in natural array order, the same order as the coefficient
        // blocks copied below.
        std::copy(std::begin(component.quant_table->quantval),
                  std::end(component.quant_table->quantval), out.quant.begin());
        out.blocks.resize(static_cast<std::size_t>(out.widthInBlocks) * out.heightInBlocks);
        for (int y = 0; y < out.heightInBlocks; ++y) {
            // Fetches one block row at a time, read-only (FALSE).
            JBLOCKARRAY row = (*info.mem->access_virt_barray)(
                reinterpret_cast<j_common_ptr>(&info), arrays[c], static_cast<JDIMENSION>(y), 1, FALSE);
            for (int x = 0; x < out.widthInBlocks; ++x)
                std::copy(std::begin(row[0][x]), std::end(row[0][x]),
                          out.blocks[static_cast<std::size_t>(y) * out.stride + x].begin());
        }
    }
    jpeg_destroy_decompress(&info);
    return result;
}

double psnr(const DecodedJpeg &actual, const DecodedJpeg &expected, const std::vector<bool> &mask)
{
    if (actual.width != expected.width || actual.height != expected.height)
        throw std::runtime_error("psnr: the images differ in size");
    double squares = 0;
    std::size_t samples = 0;
    for (std::size_t i = 0; i < expected.rgb.size(); ++i) {
        // mask has one entry per pixel and rgb three samples per pixel, hence i / 3.
        if (!mask.empty() && !mask[i / 3])
            continue;
        const double difference = double(actual.rgb[i]) - double(expected.rgb[i]);
        squares += difference * difference;
        ++samples;
    }
    if (samples == 0 || squares == 0)
        return std::numeric_limits<double>::infinity();
    // 10·log10(255² / MSE). For example, an MSE of 1 gives 10·log10(65025) ≈ 48.13 dB.
    return 10 * std::log10(255.0 * 255.0 / (squares / static_cast<double>(samples)));
}

Rgb DecodedJpeg::pixel(int x, int y) const
{
    // The offset is (y * width + x) * 3. at() only checks the whole buffer, so an x past the width
    // lands in the next row rather than throwing.
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb.at(at), rgb.at(at + 1), rgb.at(at + 2)};
}

std::string solidJpeg(int width, int height, Rgb colour, int quality)
{
    return velmora::site::MakeSolidJpeg(width, height, colour, quality);
}

void writeSolidJpeg(const std::string &path, int width, int height, Rgb colour, int quality)
{
    velmora::WriteFileAtomically(path, solidJpeg(width, height, colour, quality));
}

DecodedJpeg decodeJpeg(const std::string &path)
{
    // The path serves as the name in error messages.
    return decodeJpegBytes(velmora::ReadWholeFile(path), path);
}

DecodedJpeg decodeJpegBytes(const std::string &bytes, const std::string &what)
{
    TjHandle decompressor(tjInitDecompress());
    // With no handle, tjGetErrorStr2(nullptr) reports the library's last global error.
    if (!decompressor)
        throw std::runtime_error("while decoding " + what + ": " + tjGetErrorStr2(nullptr));
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    DecodedJpeg image;
    int subsampling = 0;
    int colourspace = 0;
    // The header gives the size for the output buffer and the colour space that chooses the
    // decoding path.
    if (tjDecompressHeader3(decompressor.get(), data, bytes.size(), &image.width, &image.height,
                            &subsampling, &colourspace)
        != 0)
        throw std::runtime_error("while decoding " + what + ": "
                                 + tjGetErrorStr2(decompressor.get()));
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK) {
        // As browsers show CMYK: stored values taken as inverted, R = C * K / 255 and so on.
        std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(image.width) * image.height * 4);
        // Pitch 0 tells TurboJPEG that rows are packed at width times the pixel size.
        // TJFLAG_STOPONWARNING turns warnings into failures.
        if (tjDecompress2(decompressor.get(), data, bytes.size(), cmyk.data(), image.width, 0,
                          image.height, TJPF_CMYK, TJFLAG_STOPONWARNING)
            != 0)
            throw std::runtime_error("while decoding " + what + ": "
                                     + tjGetErrorStr2(decompressor.get()));
        // +127 rounds the division. For C = 128 and K = 255, (32640 + 127) / 255 gives 128; K = 0
        // makes the channel 0.
        for (std::size_t i = 0, o = 0; i < cmyk.size(); i += 4, o += 3) {
            for (int c = 0; c < 3; ++c)
                image.rgb[o + c] = static_cast<std::uint8_t>((cmyk[i + c] * cmyk[i + 3] + 127) / 255);
        }
        return image;
    }
    if (tjDecompress2(decompressor.get(), data, bytes.size(), image.rgb.data(), image.width, 0,
                      image.height, TJPF_RGB, TJFLAG_STOPONWARNING)
        != 0)
        throw std::runtime_error("while decoding " + what + ": "
                                 + tjGetErrorStr2(decompressor.get()));
    return image;
}

bool nearColour(Rgb actual, Rgb expected, int tolerance)
{
    // Each channel is compared on its own, so the test fails if any one channel is off by more
    // than the tolerance.
    return std::abs(actual.r - expected.r) <= tolerance
           && std::abs(actual.g - expected.g) <= tolerance
           && std::abs(actual.b - expected.b) <= tolerance;
}

std::string describe(Rgb colour)
{
    return "(" + std::to_string(colour.r) + "," + std::to_string(colour.g) + ","
           + std::to_string(colour.b) + ")";
}
