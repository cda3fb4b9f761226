#pragma once

#include <exception>
#include <map>
#include <mutex>
#include <string>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace velmora {

// Why a page is still missing: the last failure of a tile of it, or of its stitch. Kept
// as a kind and its values; text() makes the message, in one place.
struct PageFailure
{
    Q_DECLARE_TR_FUNCTIONS(velmora::PageFailure)

public:
    enum class Kind {
        HttpStatus,  // tile, status
        TooSlow,     // tile
        NotJpeg,     // tile: not a complete JPEG
        TooLarge,    // the page would be width x height
        Connection,  // tile, detail: the network library's reason
        Disk,        // detail: the file and the system's reason
        Other,       // detail
    };

    Kind kind = Kind::Other;
    std::string tile;    // the tile's file name, when a tile failed
    long status = 0;
    int width = 0;
    int height = 0;
    std::string detail;

    // From what a tile fetch (`tile` set) or a page stitch threw.
    static PageFailure fromError(const std::exception &error, const std::string &tile = {});

    // "tile 0002_3_2.jpg: HTTP 404", "image too large (60096×60096)", ...
    QString text() const;
};

// What became of each page: its last failure, and how its image was joined, written
// by tile and page workers on their threads.
class PageReports
{
public:
    void record(int page, PageFailure failure);
    std::map<int, PageFailure> all() const;
    // Whether the image of `page` was joined without decoding its tiles.
    void recordJoin(int page, bool lossless);
    std::map<int, bool> joins() const;

private:
    mutable std::mutex m_mutex;
    std::map<int, PageFailure> m_failures;
    std::map<int, bool> m_joins;
};

// One line per missing page with its reason, "page 2: tile 0002_3_2.jpg: HTTP 404": the
// first ten pages, then one line with how many more there are.
QStringList MissingPageLines(const QList<int> &missing, const std::map<int, PageFailure> &failures);

} // namespace velmora
