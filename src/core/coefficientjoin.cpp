#include "core/coefficientjoin.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace velmora {

// libjpeg's output goes into a JoinOutput that grows as needed.
struct JoinDestination
{
    jpeg_destination_mgr pub;
    JoinOutput *output;

    static void grow(j_compress_ptr info, JoinOutput &output, std::size_t atLeast)
    {
        const std::size_t capacity = std::max(atLeast, output.m_capacity * 2);
        void *grown = std::realloc(output.m_data, capacity);
        if (!grown)
            ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
        output.m_data = static_cast<unsigned char *>(grown);
        output.m_capacity = capacity;
    }

    static void init(j_compress_ptr info)
    {
        auto *self = reinterpret_cast<JoinDestination *>(info->dest);
        JoinOutput &output = *self->output;
        if (output.m_capacity == 0)
            grow(info, output, std::size_t{1} << 20);
        output.m_size = 0;
        self->pub.next_output_byte = output.m_data;
        self->pub.free_in_buffer = output.m_capacity;
    }

    // The whole buffer is full: double it and go on after what is there.
    static boolean empty(j_compress_ptr info)
    {
        auto *self = reinterpret_cast<JoinDestination *>(info->dest);
        JoinOutput &output = *self->output;
        const std::size_t used = output.m_capacity;
        grow(info, output, used * 2);
        self->pub.next_output_byte = output.m_data + used;
        self->pub.free_in_buffer = output.m_capacity - used;
        return TRUE;
    }

    static void term(j_compress_ptr info)
    {
        auto *self = reinterpret_cast<JoinDestination *>(info->dest);
        self->output->m_size = self->output->m_capacity - self->pub.free_in_buffer;
    }
};

JoinOutput::~JoinOutput()
{
    std::free(m_data);
}

namespace {

constexpr int MaxComponents = 4;

struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void failNow(j_common_ptr info)
{
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (level -1) mean damaged data, such as a scan cut short or a corrupt entropy
// code: libjpeg would go on with made-up blocks, so they fail as errors do.
void onMessage(j_common_ptr info, int level)
{
    if (level < 0)
        failNow(info);
}

void arm(ErrorManager &errors)
{
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = failNow;
    errors.pub.emit_message = onMessage;
    errors.message[0] = '\0';
}

// Runs `step`, which calls into libjpeg, with `errors` ready to catch a failure; false
// when libjpeg failed (errors.message says why). A failure leaves `step` by longjmp, so
// `step` must not hold anything with a destructor.
template <typename Step>
bool guarded(ErrorManager &errors, Step &&step)
{
    if (setjmp(errors.jump) != 0)
        return false;
    step();
    return true;
}

struct Source
{
    Source()
    {
        arm(errors);
        info.err = &errors.pub;
    }
    ~Source() { jpeg_destroy_decompress(&info); }
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

    jpeg_decompress_struct info{};
    ErrorManager errors{};
    jvirt_barray_ptr *coefficients = nullptr;
};

struct Target
{
    Target()
    {
        arm(errors);
        info.err = &errors.pub;
    }
    ~Target() { jpeg_destroy_compress(&info); }
    Target(const Target &) = delete;
    Target &operator=(const Target &) = delete;

    jpeg_compress_struct info{};
    ErrorManager errors{};
    JoinDestination destination{};
    std::array<jvirt_barray_ptr, MaxComponents> arrays{};
};

using QuantTable = std::array<UINT16, DCTSIZE2>;

// What must be the same in every piece for their blocks to mean the same on one page.
struct Format
{
    J_COLOR_SPACE space = JCS_UNKNOWN;
    int components = 0;
    std::array<int, MaxComponents> h{};
    std::array<int, MaxComponents> v{};
    std::array<QuantTable, MaxComponents> quant{};

    bool operator==(const Format &) const = default;
};

// The format of a piece whose header has been read; false for colour models and
// precisions the join does not take. CMYK and YCCK pieces need Adobe's marker, which the
// page gets too, so that they mean the same colours on the page.
bool formatOf(const jpeg_decompress_struct &info, Format &format)
{
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1;
    const bool colour = info.jpeg_color_space == JCS_YCbCr && info.num_components == 3;
    const bool cmyk = (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
                      && info.num_components == 4 && info.saw_Adobe_marker;
    if ((!grey && !colour && !cmyk) || info.data_precision != 8)
        return false;
    format.space = info.jpeg_color_space;
    format.components = info.num_components;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        format.h[c] = component.h_samp_factor;
        format.v[c] = component.v_samp_factor;
        if (component.quant_tbl_no < 0 || component.quant_tbl_no >= NUM_QUANT_TBLS)
            return false;
        const JQUANT_TBL *table = info.quant_tbl_ptrs[component.quant_tbl_no];
        if (!table)
            return false;
        std::copy(std::begin(table->quantval), std::end(table->quantval), format.quant[c].begin());
    }
    return true;
}

// The tables the coefficients were actually quantised with, latched when each
// component's first scan began: a table redefined between scans shows here.
bool latchedTablesMatch(const jpeg_decompress_struct &info, const Format &format)
{
    for (int c = 0; c < format.components; ++c) {
        const JQUANT_TBL *table = info.comp_info[c].quant_table;
        if (!table || !std::equal(format.quant[c].begin(), format.quant[c].end(),
                                  std::begin(table->quantval)))
            return false;
    }
    return true;
}

// The quantised DC value of a block that decodes to `level` all over, when one does:
// an integer IDCT turns DC d with quantiser q into floor((d*q + 4) / 8) + 128.
bool exactDc(int level, int quantiser, JCOEF &dc)
{
    if (quantiser <= 0)
        return false;
    const int target = (level - 128) * DCTSIZE;
    const int nearest = (target >= 0 ? target + quantiser / 2 : target - quantiser / 2) / quantiser;
    for (int d : {nearest - 1, nearest, nearest + 1}) {
        if (((d * quantiser + 4) >> 3) == level - 128) {
            dc = static_cast<JCOEF>(d);
            return true;
        }
    }
    return false;
}

int ceilDiv(int value, int divisor)
{
    return (value + divisor - 1) / divisor;
}

} // namespace

bool JoinCoefficients(std::span<const JoinPiece> pieces, int width, int height, int background,
                      bool optimiseHuffman, JoinOutput &output)
{
    const int count = static_cast<int>(pieces.size());
    // Beyond what JPEG can hold the pixel path fails the page with its own error.
    if (count == 0 || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION
        || height > JPEG_MAX_DIMENSION)
        return false;

    // Headers first: they decide whether the page can be joined at all.
    std::vector<std::unique_ptr<Source>> sources;
    sources.reserve(pieces.size());
    Format format;
    for (int i = 0; i < count; ++i) {
        const JoinPiece &piece = pieces[i];
        Source &source = *sources.emplace_back(std::make_unique<Source>());
        const bool opened = guarded(source.errors, [&source, &piece] {
            jpeg_create_decompress(&source.info);
            jpeg_mem_src(&source.info, reinterpret_cast<const unsigned char *>(piece.jpeg.data()),
                         static_cast<unsigned long>(piece.jpeg.size()));
            jpeg_read_header(&source.info, TRUE);
        });
        // A header the codec cannot read is left to the pixel path, which reports it.
        if (!opened)
            return false;
        Format own;
        if (!formatOf(source.info, own) || (i > 0 && !(own == format)))
            return false;
        if (i == 0)
            format = own;
        if (static_cast<int>(source.info.image_width) != piece.width
            || static_cast<int>(source.info.image_height) != piece.height || piece.x < 0
            || piece.y < 0 || piece.x > width - piece.width || piece.y > height - piece.height)
            return false;
    }

    const jpeg_decompress_struct &first = sources.front()->info;
    const int mcuWidth = first.max_h_samp_factor * DCTSIZE;
    const int mcuHeight = first.max_v_samp_factor * DCTSIZE;
    for (const JoinPiece &piece : pieces) {
        if (piece.x % mcuWidth != 0 || piece.y % mcuHeight != 0)
            return false;
    }

    // Each MCU of the page takes its blocks from the last piece reaching into it.
    const int cellsWide = ceilDiv(width, mcuWidth);
    const int cellsHigh = ceilDiv(height, mcuHeight);
    std::vector<int> owner(static_cast<std::size_t>(cellsWide) * cellsHigh, -1);
    for (int i = 0; i < count; ++i) {
        const JoinPiece &piece = pieces[i];
        const int right = ceilDiv(piece.x + piece.width, mcuWidth);
        const int bottom = ceilDiv(piece.y + piece.height, mcuHeight);
        for (int cy = piece.y / mcuHeight; cy < bottom; ++cy)
            std::fill(owner.begin() + cy * cellsWide + piece.x / mcuWidth,
                      owner.begin() + cy * cellsWide + right, i);
    }
    // ...and must show nothing but that piece's own pixels within the page.
    bool uncovered = false;
    for (int cy = 0; cy < cellsHigh; ++cy) {
        for (int cx = 0; cx < cellsWide; ++cx) {
            const int i = owner[cy * cellsWide + cx];
            if (i < 0) {
                uncovered = true;
                continue;
            }
            const JoinPiece &piece = pieces[i];
            if (std::min((cx + 1) * mcuWidth, width) > piece.x + piece.width
                || std::min((cy + 1) * mcuHeight, height) > piece.y + piece.height)
                return false;
        }
    }
    // Uncovered MCUs: flat blocks, the grey in luma and no colour in chroma. (Pages of
    // CMYK pieces are joined only when the pieces cover them.)
    std::array<JCOEF, MaxComponents> fill{};
    if (uncovered
        && (format.components == 4 || !exactDc(background, format.quant[0][0], fill[0])))
        return false;

    // The page: its coefficient arrays are realised (in memory, all rows at hand) and its
    // headers written before any piece is read, so that each piece's blocks go straight
    // to their place and its own arrays are freed before the next piece is read.
    Target target;
    jpeg_compress_struct &page = target.info;
    target.destination.pub.init_destination = JoinDestination::init;
    target.destination.pub.empty_output_buffer = JoinDestination::empty;
    target.destination.pub.term_destination = JoinDestination::term;
    target.destination.output = &output;
    std::array<JBLOCKARRAY, MaxComponents> pageRows{};
    const bool started = guarded(target.errors, [&] {
        jpeg_create_compress(&page);
        page.dest = &target.destination.pub;
        jpeg_copy_critical_parameters(&sources.front()->info, &page);
        page.image_width = static_cast<JDIMENSION>(width);
        page.image_height = static_cast<JDIMENSION>(height);
        page.optimize_coding = optimiseHuffman ? TRUE : FALSE;
        for (int c = 0; c < format.components; ++c) {
            target.arrays[c] = (*page.mem->request_virt_barray)(
                reinterpret_cast<j_common_ptr>(&page), JPOOL_IMAGE, FALSE,
                static_cast<JDIMENSION>(cellsWide * format.h[c]),
                static_cast<JDIMENSION>(cellsHigh * format.v[c]),
                static_cast<JDIMENSION>(cellsHigh * format.v[c]));
        }
        jpeg_write_coefficients(&page, target.arrays.data());
        for (int c = 0; c < format.components; ++c) {
            pageRows[c] = (*page.mem->access_virt_barray)(
                reinterpret_cast<j_common_ptr>(&page), target.arrays[c], 0,
                static_cast<JDIMENSION>(cellsHigh * format.v[c]), TRUE);
        }
    });
    if (!started)
        throw Error(ErrorKind::JoinedPageNotEncoded, {target.errors.message});

    // Copies the blocks of the MCUs piece `i` owns to the page; other MCUs are left alone,
    // so pieces can be copied from two threads at once.
    auto copyPiece = [&](int i) {
        const JoinPiece &piece = pieces[i];
        Source &source = *sources[i];
        const int firstCellX = piece.x / mcuWidth;
        const int firstCellY = piece.y / mcuHeight;
        const int lastCellX = ceilDiv(piece.x + piece.width, mcuWidth);
        const int lastCellY = ceilDiv(piece.y + piece.height, mcuHeight);
        for (int c = 0; c < format.components; ++c) {
            const int h = format.h[c];
            const int v = format.v[c];
            for (int cy = firstCellY; cy < lastCellY; ++cy) {
                JBLOCKARRAY from = (*source.info.mem->access_virt_barray)(
                    reinterpret_cast<j_common_ptr>(&source.info), source.coefficients[c],
                    static_cast<JDIMENSION>((cy - firstCellY) * v), static_cast<JDIMENSION>(v),
                    FALSE);
                JBLOCKROW *to = pageRows[c] + cy * v;
                for (int cx = firstCellX; cx < lastCellX;) {
                    if (owner[cy * cellsWide + cx] != i) {
                        ++cx;
                        continue;
                    }
                    int end = cx + 1;
                    while (end < lastCellX && owner[cy * cellsWide + end] == i)
                        ++end;
                    for (int r = 0; r < v; ++r)
                        std::memcpy(to[r] + cx * h, from[r] + (cx - firstCellX) * h,
                                    sizeof(JBLOCK) * static_cast<std::size_t>((end - cx) * h));
                    cx = end;
                }
            }
        }
    };

    // Every other piece on a second thread. A thread stops at its first damaged piece,
    // whose error manager keeps the reason, or at a piece quantised with other tables
    // than its header said.
    std::vector<char> mismatched(pieces.size(), 0);
    auto copyEvery = [&](int from, int step) {
        for (int i = from; i < count; i += step) {
            Source &source = *sources[i];
            if (!guarded(source.errors, [&source] {
                    source.coefficients = jpeg_read_coefficients(&source.info);
                }))
                return;
            if (!latchedTablesMatch(source.info, format)) {
                mismatched[i] = 1;
                return;
            }
            if (!guarded(source.errors, [&] {
                    copyPiece(i);
                    jpeg_abort_decompress(&source.info);
                }))
                return;
        }
    };
    std::thread helper;
    int step = 1;
    if (count > 1) {
        try {
            helper = std::thread(copyEvery, 1, 2);
            step = 2;
        } catch (const std::system_error &) {
            // No thread to be had: this one reads them all.
        }
    }
    copyEvery(0, step);
    if (helper.joinable())
        helper.join();
    for (int i = 0; i < count; ++i) {
        if (sources[i]->errors.message[0] != '\0')
            throw DamagedPiece(i, sources[i]->errors.message);
        if (mismatched[i])
            return false;
    }

    const bool finished = guarded(target.errors, [&] {
        // Uncovered MCUs: flat blocks, the grey in luma and no colour in chroma.
        for (int c = 0; c < format.components; ++c) {
            const int h = format.h[c];
            const int v = format.v[c];
            for (int cy = 0; cy < cellsHigh; ++cy) {
                for (int cx = 0; cx < cellsWide; ++cx) {
                    if (owner[cy * cellsWide + cx] >= 0)
                        continue;
                    for (int r = 0; r < v; ++r) {
                        for (int b = cx * h; b < (cx + 1) * h; ++b) {
                            std::memset(pageRows[c][cy * v + r][b], 0, sizeof(JBLOCK));
                            pageRows[c][cy * v + r][b][0] = fill[c];
                        }
                    }
                }
            }
        }
        jpeg_finish_compress(&page);
    });
    if (!finished)
        throw Error(ErrorKind::JoinedPageNotEncoded, {target.errors.message});
    return true;
}

} // namespace velmora
