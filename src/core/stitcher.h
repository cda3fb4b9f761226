#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace velmora {

// Stitches a page's tile files into its page image and removes the tiles.
// Keeps its canvas and codec handles from page to page; one instance per thread.
class PageStitcher
{
public:
    struct Pauses
    {
        std::chrono::milliseconds afterSave{100};
        std::chrono::milliseconds beforeRemoval{200};
    };

    // How page images are encoded.
    struct Encoding
    {
        // Join the tiles' DCT blocks without decoding them when their grid allows it
        // (see JoinCoefficients); otherwise, or when false, decode and encode again.
        bool lossless = true;
        // Huffman tables fitted to each joined page instead of the standard ones.
        bool optimiseHuffman = false;
    };

    // How the page image of the last AssemblePage call was made; None when that call
    // wrote none.
    enum class PagePath { None, Lossless, Pixels };

    PageStitcher();
    explicit PageStitcher(Pauses pauses);
    ~PageStitcher();
    PageStitcher(const PageStitcher &) = delete;
    PageStitcher &operator=(const PageStitcher &) = delete;

    // Rows used for a tile count: 4 below 15, 5 for 15-17, 6 from 18 on.
    static int rowsFor(int tilesPerPage) noexcept;

    // false when a tile file of the layout is missing (nothing touched). Otherwise
    // composes pageBase + ".jpg" (unless a non-empty one exists), removes the layout's
    // tile files and returns true; an error passes out (Error) after the tiles are removed.
    bool AssemblePage(const std::string &pageBase, int tilesPerPage);

    void setEncoding(Encoding encoding) noexcept;
    PagePath lastPath() const noexcept;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace velmora
