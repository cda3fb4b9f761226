/*
 * Writes a ZIP archive through libzip to the path of a PendingFile, and puts it at the book's path
 * only when the whole archive has been written. The constructor works out the DOS time and date
 * once, opens the archive empty and hooks the stop flag into libzip's cancel callback. addFile and
 * addText each hand one source to add, which stores the entry with that time and a fixed mode.
 * commit closes the archive, which writes every entry, then commits the pending file; an archive
 * never closed is discarded by the destructor.
 */
#include "core/storedzip.h"

#include <ctime>

#include <zip.h>

#include "core/book.h"

namespace velmora {

namespace {

[[noreturn]] void fail(const std::string &path, const std::string &reason)
{
    throw Error(ErrorKind::BookNotWritten, {path, reason});
}

} // namespace

StoredZip::StoredZip(const std::string &path, std::int64_t time, const std::atomic_bool *stop)
    : m_path(path), m_pending(path), m_stop(stop)
{
    // The MS-DOS date and time of the entries, taken as UTC: libzip would turn a time_t
    // into local time, and the file would differ between time zones.
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    // DOS time keeps seconds in 5 bits, so only every second second fits: 13:45:30 gives (13 <<
    // 11) | (45 << 5) | 15.
    m_dosTime = static_cast<std::uint16_t>((fields.tm_hour << 11) | (fields.tm_min << 5) | (fields.tm_sec / 2));
    // DOS years count from 1980 and tm_year from 1900, hence the 80; 2024 gives 44, and months run
    // 1-12.
    m_dosDate = static_cast<std::uint16_t>(((fields.tm_year - 80) << 9) | ((fields.tm_mon + 1) << 5)
                                           | fields.tm_mday);

    int error = 0;
    // ZIP_TRUNCATE starts an empty archive even if something is already at the pending path.
    m_archive = zip_open(m_pending.path().c_str(), ZIP_TRUNCATE, &error);
    if (!m_archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        const std::string text = zip_error_strerror(&reason);
        zip_error_fini(&reason);
        // fail throws, so a constructed StoredZip always has an open archive.
        fail(path, text);
    }
    if (stop) {
        // libzip asks this callback while zip_close writes; a 1 cancels the write.
        zip_register_cancel_callback_with_state(
            m_archive,
            [](zip_t *, void *flag) -> int {
                return static_cast<const std::atomic_bool *>(flag)->load() ? 1 : 0;
            },
            nullptr, const_cast<std::atomic_bool *>(stop));
    }
}

StoredZip::~StoredZip()
{
    // Null after a successful commit; otherwise the half-built archive is dropped unwritten.
    if (m_archive)
        zip_discard(m_archive);
}

void StoredZip::addFile(const std::string &name, const std::string &file)
{
    // Start 0 and length -1 take the whole file.
    add(name, zip_source_file(m_archive, file.c_str(), 0, -1));
}

void StoredZip::addText(const std::string &name, std::string data)
{
    // The bytes must live until the archive is written.
    m_texts.push_back(std::make_unique<std::string>(std::move(data)));
    // Each string lives on the heap, so its bytes keep their address when m_texts grows.
    const std::string &text = *m_texts.back();
    // Flag 0: libzip does not free the buffer, which m_texts owns.
    add(name, zip_source_buffer(m_archive, text.data(), text.size(), 0));
}

void StoredZip::add(const std::string &name, zip_source_t *source)
{
    if (!source)
        fail(m_path, zip_strerror(m_archive));
    const zip_int64_t index = zip_file_add(m_archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A source that was not added still belongs to the caller; after zip_file_add succeeds the
        // archive owns it.
        zip_source_free(source);
        fail(m_path, zip_strerror(m_archive));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    // An ordinary file for unzip: rw-r--r--, whatever the source was.
    if (zip_set_file_compression(m_archive, entry, ZIP_CM_STORE, 0) != 0
        || zip_file_set_dostime(m_archive, entry, m_dosTime, m_dosDate, 0) != 0
        || zip_file_set_external_attributes(m_archive, entry, 0, ZIP_OPSYS_UNIX,
                                            static_cast<zip_uint32_t>(0100644) << 16) != 0)
        fail(m_path, zip_strerror(m_archive));
}

void StoredZip::commit()
{
    // Checked first so that nothing is written once a stop is asked for.
    if (stopRequested(m_stop))
        throw PackingStopped();
    if (zip_close(m_archive) != 0) {
        // A close that failed because the callback cancelled it is a stop, not an error.
        if (stopRequested(m_stop))
            throw PackingStopped();
        zip_error_t *reason = zip_get_error(m_archive);
        // ZIP_ET_SYS means the code is an errno, which DiskError carries.
        if (zip_error_system_type(reason) == ZIP_ET_SYS)
            throw DiskError(ErrorKind::BookNotWritten, {m_path, zip_strerror(m_archive)},
                            zip_error_code_system(reason));
        fail(m_path, zip_strerror(m_archive));
    }
    // Keeps the destructor from discarding a handle zip_close already freed.
    m_archive = nullptr; // zip_close freed it
    // A stop asked for during the write leaves the archive at the pending path instead of at
    // `path`.
    if (stopRequested(m_stop))
        throw PackingStopped();
    m_pending.commit();
}

} // namespace velmora
