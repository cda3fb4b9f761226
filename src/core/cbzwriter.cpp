#include "core/cbzwriter.h"

#include <memory>
#include <string_view>

#include <zip.h>

#include "core/atomicfile.h"
#include "core/terminaltext.h"

namespace velmora {

namespace {

struct ZipDiscarder
{
    void operator()(zip_t *archive) const noexcept { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscarder>;

// `text` as XML character data: markup characters as references, and only characters
// XML 1.0 allows (tab, line ends, U+0020-U+D7FF, U+E000-U+FFFD, U+10000 up): other
// controls are left out, and bytes that are not UTF-8 become U+FFFD.
std::string escapeXml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Char next = DecodeUtf8(text);
        if (next.length == 0) {
            out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        const char32_t c = next.code;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if ((c >= 0x20 && c != 0xFFFE && c != 0xFFFF) || c == '\t' || c == '\n' || c == '\r')
                out.append(text.substr(0, next.length));
            break;
        }
        text.remove_prefix(next.length);
    }
    return out;
}

[[noreturn]] void fail(const std::string &path, const std::string &reason)
{
    throw Error(ErrorKind::BookNotWritten, {path, reason});
}

// Adds one stored entry; the source belongs to the archive once added.
void addEntry(zip_t *archive, const std::string &path, const std::string &name, zip_source_t *source)
{
    if (!source)
        fail(path, zip_strerror(archive));
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        fail(path, zip_strerror(archive));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    // An ordinary file for unzip: rw-r--r--, whatever the source was.
    if (zip_set_file_compression(archive, entry, ZIP_CM_STORE, 0) != 0
        || zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX,
                                            static_cast<zip_uint32_t>(0100644) << 16) != 0)
        fail(path, zip_strerror(archive));
}

} // namespace

std::string ComicInfoXml(const Book &book)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<ComicInfo xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    xml += "  <Title>" + escapeXml(book.title) + "</Title>\n";
    if (!book.web.empty())
        xml += "  <Web>" + escapeXml(book.web) + "</Web>\n";
    xml += "  <PageCount>" + std::to_string(book.pages.size()) + "</PageCount>\n";
    xml += "  <LanguageISO>zh</LanguageISO>\n";
    xml += "  <Pages>\n";
    for (std::size_t i = 0; i < book.pages.size(); ++i) {
        const BookPage &page = book.pages[i];
        xml += "    <Page Image=\"" + std::to_string(i) + "\"";
        if (i == 0)
            xml += " Type=\"FrontCover\"";
        xml += " ImageSize=\"" + std::to_string(page.bytes) + "\" ImageWidth=\""
               + std::to_string(page.width) + "\" ImageHeight=\"" + std::to_string(page.height)
               + "\" />\n";
    }
    xml += "  </Pages>\n</ComicInfo>\n";
    return xml;
}

void WriteCbz(const std::string &path, const Book &book, const std::atomic_bool *stop)
{
    PendingFile pending(path);
    int error = 0;
    ZipArchive archive(zip_open(pending.path().c_str(), ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        const std::string text = zip_error_strerror(&reason);
        zip_error_fini(&reason);
        fail(path, text);
    }

    // The images are read while the archive is written, one at a time, so memory does
    // not grow with the issue.
    for (const BookPage &page : book.pages)
        addEntry(archive.get(), path, page.entryName,
                 zip_source_file(archive.get(), page.file.c_str(), 0, -1));
    const std::string comicInfo = ComicInfoXml(book);
    addEntry(archive.get(), path, "ComicInfo.xml",
             zip_source_buffer(archive.get(), comicInfo.data(), comicInfo.size(), 0));

    if (stop) {
        zip_register_cancel_callback_with_state(
            archive.get(),
            [](zip_t *, void *flag) -> int {
                return static_cast<const std::atomic_bool *>(flag)->load() ? 1 : 0;
            },
            nullptr, const_cast<std::atomic_bool *>(stop));
    }
    if (stopRequested(stop))
        throw PackingStopped();
    if (zip_close(archive.get()) != 0) {
        if (stopRequested(stop))
            throw PackingStopped();
        zip_error_t *reason = zip_get_error(archive.get());
        if (zip_error_system_type(reason) == ZIP_ET_SYS)
            throw DiskError(ErrorKind::BookNotWritten, {path, zip_strerror(archive.get())},
                            zip_error_code_system(reason));
        fail(path, zip_strerror(archive.get()));
    }
    archive.release(); // zip_close freed it
    if (stopRequested(stop))
        throw PackingStopped();
    pending.commit();
}

} // namespace velmora
