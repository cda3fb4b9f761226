#include "core/http.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include "core/atomicfile.h"
#include "core/error.h"
#include "core/naming.h"
#include "core/tilecheck.h"

namespace velmora {

namespace {

std::string &fixedProxy()
{
    static std::string proxy;
    return proxy;
}

std::string &cookieFile()
{
    static std::string file;
    return file;
}

std::vector<std::string> &cookieLines()
{
    static std::vector<std::string> lines;
    return lines;
}

struct EasyDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct UrlDeleter
{
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};

// How the certificates of HTTPS sites are checked (SetTlsTrust), applied to every transfer.
struct TlsTrust
{
    bool verify = true;
    std::string caFile;   // in place of libcurl's bundle (SSL_CERT_FILE); empty: libcurl's
    std::string caFolder; // in place of libcurl's folder (SSL_CERT_DIR); empty: libcurl's
    // The bundle's certificates followed by the added ones, handed to libcurl from
    // memory; empty when none are added. libcurl then reads no bundle file itself.
    std::string caBundle;
};

std::string environmentValue(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Far above any bundle of CA certificates (the system's is some 200 KiB).
constexpr std::size_t MaxCaBundleBytes = 16u << 20;

// The whole of a CA file, up to MaxCaBundleBytes: a device named by mistake (/dev/zero)
// is cut off there instead of filling memory.
bool readWholeFile(const std::string &path, std::string &content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    content.resize(MaxCaBundleBytes);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

// The CA bundle libcurl was built to read ("/etc/ssl/certs/ca-certificates.crt" on Debian).
std::string builtInCaFile()
{
    EasyHandle handle(curl_easy_init());
    char *path = nullptr;
    if (handle && curl_easy_getinfo(handle.get(), CURLINFO_CAINFO, &path) == CURLE_OK && path)
        return path;
    return {};
}

TlsTrust trustFor(bool verify, const std::string &extraCaFile)
{
    TlsTrust trust;
    trust.verify = verify;
    trust.caFile = environmentValue("SSL_CERT_FILE");
    trust.caFolder = environmentValue("SSL_CERT_DIR");
    if (verify && !extraCaFile.empty()) {
        std::string added;
        if (!readWholeFile(extraCaFile, added)) {
            const int err = errno;
            throw Error(ErrorKind::CannotOpenFile, {extraCaFile, std::strerror(err)}, err);
        }
        // A bundle that cannot be read holds no certificate, as OpenSSL takes it.
        std::string system;
        (void)readWholeFile(trust.caFile.empty() ? builtInCaFile() : trust.caFile, system);
        trust.caBundle = system + "\n" + added + "\n";
    }
    return trust;
}

TlsTrust &tlsTrust()
{
    static TlsTrust trust = trustFor(true, {});
    return trust;
}

} // namespace

struct ConnectionPool::Private
{
    explicit Private(std::size_t maxIdle)
        : maxIdle(maxIdle)
    {
        // Without the share, handles still keep their own connections; only the TLS
        // sessions and names are then not shared between them.
        share = curl_share_init();
        if (share
            && (curl_share_setopt(share, CURLSHOPT_USERDATA, static_cast<void *>(this)) != CURLSHE_OK
                || curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lockShared) != CURLSHE_OK
                || curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlockShared) != CURLSHE_OK
                || curl_share_setopt(share, CURLSHOPT_SHARE, static_cast<long>(CURL_LOCK_DATA_SSL_SESSION))
                    != CURLSHE_OK
                || curl_share_setopt(share, CURLSHOPT_SHARE, static_cast<long>(CURL_LOCK_DATA_DNS))
                    != CURLSHE_OK)) {
            curl_share_cleanup(share);
            share = nullptr;
        }
    }

    ~Private()
    {
        // Every handle leaves the share before the share goes.
        idle.clear();
        if (share)
            curl_share_cleanup(share);
    }

    // The lock libcurl asks for; one mutex for each kind of shared data.
    std::mutex &lockFor(curl_lock_data data)
    {
        const auto index = static_cast<std::size_t>(data);
        return sharedLocks[index < sharedLocks.size() ? index : 0];
    }

    static void lockShared(CURL *, curl_lock_data data, curl_lock_access, void *self)
    {
        static_cast<Private *>(self)->lockFor(data).lock();
    }

    static void unlockShared(CURL *, curl_lock_data data, void *self)
    {
        static_cast<Private *>(self)->lockFor(data).unlock();
    }

    const std::size_t maxIdle;
    CURLSH *share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> sharedLocks;
    mutable std::mutex idleMutex;
    std::vector<EasyHandle> idle;
};

// Lends the pool's handles out and takes them back.
struct ConnectionPoolAccess
{
    // An idle handle with its connections, or a new one that joins the share.
    static EasyHandle take(ConnectionPool &pool)
    {
        {
            std::lock_guard lock(pool.d->idleMutex);
            if (!pool.d->idle.empty()) {
                EasyHandle handle = std::move(pool.d->idle.back());
                pool.d->idle.pop_back();
                return handle;
            }
        }
        EasyHandle handle(curl_easy_init());
        // A handle the share refuses keeps its TLS sessions and names to itself, which
        // works as well.
        if (handle && pool.d->share)
            (void)curl_easy_setopt(handle.get(), CURLOPT_SHARE, pool.d->share);
        return handle;
    }

    // Back among the idle: its cookies and options are forgotten, its connections and
    // share are kept.
    static void giveBack(ConnectionPool &pool, EasyHandle handle)
    {
        curl_easy_setopt(handle.get(), CURLOPT_COOKIELIST, "ALL");
        // libcurl before 8.0 forgets the list of cookie files in curl_easy_reset without
        // freeing it; emptying the list first frees it (a null cookie file does that).
        curl_easy_setopt(handle.get(), CURLOPT_COOKIEFILE, static_cast<char *>(nullptr));
        curl_easy_reset(handle.get());
        std::lock_guard lock(pool.d->idleMutex);
        if (pool.d->idle.size() < pool.d->maxIdle)
            pool.d->idle.push_back(std::move(handle));
        // Otherwise `handle` closes its connections as it goes, still under the lock so
        // that the pool cannot be destroyed meanwhile.
    }
};

ConnectionPool::ConnectionPool(std::size_t maxIdle)
    : d(std::make_unique<Private>(maxIdle))
{
}

ConnectionPool::~ConnectionPool() = default;

std::size_t ConnectionPool::idleCount() const
{
    std::lock_guard lock(d->idleMutex);
    return d->idle.size();
}

namespace {

struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// Where the write callback puts the body: a string or a file, never past `limit`.
// A file that refuses the bytes keeps its DiskError here until the transfer has ended.
struct BodySink
{
    std::string *memory = nullptr;
    AtomicFile *file = nullptr;
    std::size_t limit = 0;
    std::size_t size = 0;
    bool overflowed = false;
    std::optional<DiskError> diskError;
    // Header and body bytes received, for the pace check.
    std::size_t received = 0;
};

size_t writeToSink(char *ptr, size_t size, size_t count, void *userdata)
{
    auto *sink = static_cast<BodySink *>(userdata);
    const std::size_t bytes = size * count;
    sink->received += bytes;
    if (bytes > sink->limit - sink->size) {
        sink->overflowed = true;
        return 0; // anything short of `bytes` makes libcurl stop with CURLE_WRITE_ERROR
    }
    try {
        if (sink->file)
            sink->file->write(std::string_view(ptr, bytes));
        else
            sink->memory->append(ptr, bytes);
    } catch (const DiskError &error) {
        sink->diskError = error;
        return 0;
    } catch (...) {
        return 0;
    }
    sink->size += bytes;
    return bytes;
}

size_t countHeader(char *, size_t size, size_t count, void *userdata)
{
    static_cast<BodySink *>(userdata)->received += size * count;
    return size * count;
}

// "1 KiB", "300 bytes"; "30 s", "1500 ms".
std::string bytesText(std::size_t bytes)
{
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string durationText(std::chrono::milliseconds time)
{
    if (time.count() % 1000 == 0)
        return std::to_string(time.count() / 1000) + " s";
    return std::to_string(time.count()) + " ms";
}

// One easy handle and everything libcurl keeps pointers to while it works: the error
// buffer, the body sink and the header list. Neither copied nor moved for that reason.
// Every request can be performed more than once; cookies and the connection carry over.
class Transfer
{
public:
    // `context` starts every error message: "while fetching http://...". With a pool, the
    // handle (and so the connection) comes from it and goes back to it at the end.
    Transfer(const std::string &url, const TransferLimits &limits, ErrorPart context,
             ConnectionPool *pool = nullptr)
        : m_context(std::move(context))
        , m_url(url)
        , m_limits(limits)
        , m_pool(pool)
    {
        m_handle = m_pool ? ConnectionPoolAccess::take(*m_pool) : EasyHandle(curl_easy_init());
        if (!m_handle)
            throw failure(Error(ErrorKind::NoRequest));
        m_errors[0] = '\0';
        m_sink.limit = limits.maxBodyBytes;

        set(CURLOPT_ERRORBUFFER, m_errors);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, limits.maxRedirects);
        set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeout.count()));
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
        set(CURLOPT_WRITEFUNCTION, writeToSink);
        set(CURLOPT_WRITEDATA, static_cast<void *>(&m_sink));
        set(CURLOPT_HEADERFUNCTION, countHeader);
        set(CURLOPT_HEADERDATA, static_cast<void *>(&m_sink));
        // The pace check runs in the progress callback, which libcurl calls at least
        // about once a second even while nothing arrives.
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, checkPace);
        set(CURLOPT_XFERINFODATA, static_cast<void *>(this));
        if (!FixedProxy().empty()) {
            set(CURLOPT_PROXY, FixedProxy().c_str());
            set(CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
            set(CURLOPT_NOPROXY, "");
        }
        // Read when the transfer starts; without a file the cookie engine stays off here.
        if (!CookieFile().empty())
            set(CURLOPT_COOKIEFILE, CookieFile().c_str());
        // Taken into the handle's cookies at once (which also switches the engine on).
        for (const std::string &line : CookieLines())
            set(CURLOPT_COOKIELIST, line.c_str());
        applyTrust();
    }

    ~Transfer()
    {
        if (m_pool && m_handle)
            ConnectionPoolAccess::giveBack(*m_pool, std::move(m_handle));
    }

    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    template <typename T>
    void set(CURLoption option, T value)
    {
        const CURLcode code = curl_easy_setopt(m_handle.get(), option, value);
        if (code != CURLE_OK)
            throw failure(Error(ErrorKind::RequestNotPrepared, {curl_easy_strerror(code)}, code));
    }

    // Adds a request header line; takes effect with applyHeaders().
    void addHeader(const char *line)
    {
        curl_slist *longer = curl_slist_append(m_headers.get(), line);
        if (!longer)
            throw failure(Error(ErrorKind::NoMemoryForHeaders));
        m_headers.release(); // `longer` holds the old entries now
        m_headers.reset(longer);
    }

    void applyHeaders() { set(CURLOPT_HTTPHEADER, m_headers.get()); }

    // Sends the request with the body going to `body` (emptied first) or appended to
    // `file`, and returns the final HTTP status. Throws Error(context: reason) when the
    // transfer itself fails, DiskError when `file` refuses the body.
    long perform(std::string &body)
    {
        body.clear();
        m_sink.memory = &body;
        m_sink.file = nullptr;
        return performIntoSink();
    }

    long perform(AtomicFile &file)
    {
        m_sink.memory = nullptr;
        m_sink.file = &file;
        return performIntoSink();
    }

    // `error` inside the step this transfer is: "while fetching ...: <error>".
    Error failure(Error error) const
    {
        error.wrapIn(m_context.kind, m_context.values);
        return error;
    }

private:
    void applyTrust()
    {
        const TlsTrust &trust = tlsTrust();
        if (!trust.verify) {
            set(CURLOPT_SSL_VERIFYPEER, 0L);
            set(CURLOPT_SSL_VERIFYHOST, 0L);
            return;
        }
        if (!trust.caBundle.empty()) {
            // The bundle lives as long as the process: libcurl need not copy it.
            curl_blob blob{const_cast<char *>(trust.caBundle.data()), trust.caBundle.size(), CURL_BLOB_NOCOPY};
            set(CURLOPT_CAINFO_BLOB, &blob);
        } else if (!trust.caFile.empty()) {
            set(CURLOPT_CAINFO, trust.caFile.c_str());
        }
        if (!trust.caFolder.empty())
            set(CURLOPT_CAPATH, trust.caFolder.c_str());
    }

    long performIntoSink()
    {
        m_sink.size = 0;
        m_sink.overflowed = false;
        m_sink.diskError.reset();
        m_sink.received = 0;
        m_errors[0] = '\0';
        m_started = std::chrono::steady_clock::now();
        m_paceFrom.reset();
        m_tooSlow = false;
        m_cancelled = false;
        if (m_limits.cancel && m_limits.cancel->load())
            throw failure(Error(ErrorKind::TransferStopped, {}, CURLE_ABORTED_BY_CALLBACK));

        const CURLcode code = curl_easy_perform(m_handle.get());
        if (m_sink.diskError)
            throw DiskError(*m_sink.diskError);
        if (code != CURLE_OK) {
            if (m_cancelled)
                throw failure(Error(ErrorKind::TransferStopped, {}, CURLE_ABORTED_BY_CALLBACK));
            if (m_tooSlow)
                throw failure(tooSlowError());
            throw failure(reason(code, m_sink.overflowed ? CURLE_FILESIZE_EXCEEDED : code));
        }

        long status = 0;
        const CURLcode infoCode = curl_easy_getinfo(m_handle.get(), CURLINFO_RESPONSE_CODE, &status);
        if (infoCode != CURLE_OK)
            throw failure(reason(infoCode, infoCode));
        return status;
    }

    // Progress callback: non-zero aborts the transfer.
    static int checkPace(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Transfer *>(self)->keepsPace() ? 0 : 1;
    }

    // The pace is measured from when the request is about to go out (the connect
    // time-out covers what comes before); should that moment never be seen, from the
    // end of the connect time-out, so that no transfer escapes the check.
    bool keepsPace()
    {
        if (m_limits.cancel && m_limits.cancel->load()) {
            m_cancelled = true;
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!m_paceFrom) {
            curl_off_t sending = 0;
            const bool connected = curl_easy_getinfo(m_handle.get(), CURLINFO_PRETRANSFER_TIME_T, &sending)
                    == CURLE_OK
                && sending > 0;
            if (connected || now - m_started >= m_limits.connectTimeout) {
                m_paceFrom = now;
                m_paceBytes = m_sink.received;
            }
            return true;
        }
        if (m_sink.received - m_paceBytes >= m_limits.slowBytes) {
            m_paceFrom = now;
            m_paceBytes = m_sink.received;
            return true;
        }
        if (now - *m_paceFrom >= m_limits.slowTime) {
            m_tooSlow = true;
            return false;
        }
        return true;
    }

    Error tooSlowError() const
    {
        const bool named = std::find(m_context.values.begin(), m_context.values.end(), m_url)
            != m_context.values.end();
        if (named)
            return Error(ErrorKind::TooSlow,
                         {bytesText(m_limits.slowBytes), durationText(m_limits.slowTime)},
                         CURLE_OPERATION_TIMEDOUT);
        return Error(ErrorKind::TooSlowFrom,
                     {bytesText(m_limits.slowBytes), m_url, durationText(m_limits.slowTime)},
                     CURLE_OPERATION_TIMEDOUT);
    }

    Error reason(CURLcode code, long errorCode) const
    {
        if (code == CURLE_FILESIZE_EXCEEDED || m_sink.overflowed)
            return Error(ErrorKind::AnswerTooLarge, {std::to_string(m_sink.limit)}, errorCode);
        if (code == CURLE_UNSUPPORTED_PROTOCOL)
            return Error(ErrorKind::OnlyHttp, {}, errorCode);
        std::string text = curl_easy_strerror(code);
        const std::string_view detail(m_errors, ::strnlen(m_errors, sizeof m_errors));
        if (code == CURLE_PEER_FAILED_VERIFICATION)
            return certificateError(detail.empty() ? text : std::string(detail), errorCode);
        if (code == CURLE_SSL_CACERT_BADFILE)
            return Error(ErrorKind::CaCertificatesUnreadable, {detail.empty() ? text : std::string(detail)},
                         errorCode);
        if (!detail.empty() && detail != text)
            text.append(" (").append(detail).append(")");
        return Error(ErrorKind::Reason, {text}, errorCode);
    }

    // The site's certificate refused, by what OpenSSL found wrong with it; `why` is
    // libcurl's own account.
    Error certificateError(const std::string &why, long errorCode) const
    {
        long result = X509_V_OK;
        if (curl_easy_getinfo(m_handle.get(), CURLINFO_SSL_VERIFYRESULT, &result) != CURLE_OK)
            result = X509_V_OK;
        switch (result) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return Error(ErrorKind::CertificateExpired, {why}, errorCode);
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return Error(ErrorKind::CertificateNotYetValid, {why}, errorCode);
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
            return Error(ErrorKind::CertificateUnknownIssuer, {why}, errorCode);
        default:
            break;
        }
        // The chain was good: libcurl checks the host name itself after it, and says so
        // only in words (the verify result is then not OpenSSL's to give).
        if (why.find("host name") != std::string::npos || why.find("hostname") != std::string::npos)
            return Error(ErrorKind::CertificateWrongHost, {hostName(), why}, errorCode);
        return Error(ErrorKind::CertificateRefused, {why}, errorCode);
    }

    // The host the transfer last spoke to, as its address names it.
    std::string hostName() const
    {
        char *effective = nullptr;
        if (curl_easy_getinfo(m_handle.get(), CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK || !effective)
            effective = const_cast<char *>(m_url.c_str());
        std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
        char *host = nullptr;
        if (!url || curl_url_set(url.get(), CURLUPART_URL, effective, 0) != CURLUE_OK
            || curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host)
            return effective;
        std::string name(host);
        curl_free(host);
        return name;
    }

    ErrorPart m_context;
    std::string m_url;
    TransferLimits m_limits;
    HeaderList m_headers;
    BodySink m_sink;
    char m_errors[CURL_ERROR_SIZE];
    std::chrono::steady_clock::time_point m_started;
    std::optional<std::chrono::steady_clock::time_point> m_paceFrom;
    std::size_t m_paceBytes = 0;
    bool m_tooSlow = false;
    bool m_cancelled = false;
    ConnectionPool *m_pool = nullptr;
    // Last, so that the handle goes before the header list and buffers it points to.
    EasyHandle m_handle;
};

// An entry that a save can land on: a file, or a link to one; not a folder.
bool fileExists(const std::string &path)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// The pause runs from the moment the answer is in: checking and putting the file in
// place (a sync to the disk) happen within it instead of on top of it.
void pauseAfterRequest(const TileRequest &request, std::chrono::steady_clock::time_point answered)
{
    if (request.pause.count() <= 0)
        return;
    const auto until = answered + request.pause;
    if (!request.limits.cancel) {
        std::this_thread::sleep_until(until);
        return;
    }
    // In short steps, so that a stop does not wait for the rest of the pause.
    constexpr auto Step = std::chrono::milliseconds(50);
    while (!request.limits.cancel->load()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(Step, until - now));
    }
}

// One GET of the tile into its file, then the pause, whatever the outcome of the GET.
void fetchTileOnce(Transfer &transfer, const TileRequest &request)
{
    // A folder that refuses the temporary file stops this before any request is made.
    AtomicFile file(request.file);
    std::optional<std::chrono::steady_clock::time_point> answered;
    try {
        const long status = transfer.perform(file);
        answered = std::chrono::steady_clock::now();
        if (status < 200 || status > 299)
            throw transfer.failure(Error(ErrorKind::HttpStatus, {std::to_string(status)}, status));
        if (file.size() > 0) {
            const std::size_t tailFrom = file.size() - std::min(file.size(), TileTailBytes);
            const TileCheck check = CheckTile(file.read(0, TileHeadBytes), file.read(tailFrom, TileTailBytes));
            if (!check.complete()) {
                Error defect = check.defect == TileDefect::NoStartMarker ? Error(ErrorKind::NoStartMarker, {}, status)
                    : check.defect == TileDefect::NoEndMarker            ? Error(ErrorKind::NoEndMarker, {}, status)
                                                                         : Error(ErrorKind::UnreadableHeader, {check.detail}, status);
                defect.wrapIn(ErrorKind::IncompleteJpeg);
                throw transfer.failure(defect);
            }
        }
        file.commit();
    } catch (...) {
        file.discard();
        pauseAfterRequest(request, answered.value_or(std::chrono::steady_clock::now()));
        throw;
    }
    pauseAfterRequest(request, *answered);
}

} // namespace

bool IsTransferStopped(const Error &error)
{
    // The kind sits inside the step's wrapping; the code is kept as it came.
    return error.code() == CURLE_ABORTED_BY_CALLBACK;
}

void SetFixedProxy(const std::string &url)
{
    fixedProxy() = url;
}

const std::string &FixedProxy()
{
    return fixedProxy();
}

void SetTlsTrust(bool verify, const std::string &extraCaFile)
{
    tlsTrust() = trustFor(verify, extraCaFile);
}

bool IsCertificateProblem(const Error &error)
{
    switch (error.kind()) {
    case ErrorKind::CertificateExpired:
    case ErrorKind::CertificateNotYetValid:
    case ErrorKind::CertificateWrongHost:
    case ErrorKind::CertificateUnknownIssuer:
    case ErrorKind::CertificateRefused:
    case ErrorKind::CaCertificatesUnreadable:
        return true;
    default:
        return false;
    }
}

void SetCookieFile(const std::string &path)
{
    cookieFile() = path;
}

const std::string &CookieFile()
{
    return cookieFile();
}

void SetCookieLines(std::vector<std::string> lines)
{
    cookieLines() = std::move(lines);
}

const std::vector<std::string> &CookieLines()
{
    return cookieLines();
}

CurlGlobal::CurlGlobal()
{
    const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK)
        throw Error(ErrorKind::StartingNetwork, {curl_easy_strerror(code)}, code);
}

CurlGlobal::~CurlGlobal()
{
    curl_global_cleanup();
}

void FetchToFile(const std::string &url, const std::string &path, const TransferLimits &limits)
{
    // No proxy option is set: libcurl then follows http_proxy / https_proxy / no_proxy.
    Transfer transfer(url, limits, ErrorPart{ErrorKind::FetchingUrl, {url}});
    AtomicFile file(path);
    const long status = transfer.perform(file);
    if (status >= 400)
        throw transfer.failure(Error(ErrorKind::HttpStatus, {std::to_string(status)}, status));
    file.commit();
}

void CheckCertificate(const std::string &url, const TransferLimits &limits)
{
    Transfer transfer(url, limits, ErrorPart{ErrorKind::ConnectingTo, {url}});
    transfer.set(CURLOPT_CONNECT_ONLY, 1L);
    std::string nothing;
    transfer.perform(nothing);
}

std::string PostForm(const std::string &url, const std::string &body, const TransferLimits &limits)
{
    Transfer transfer(url, limits, ErrorPart{ErrorKind::AskingForLayout, {url}});
    transfer.addHeader("Content-Type: application/x-www-form-urlencoded");
    // libcurl would announce larger bodies with "Expect: 100-continue" and wait for the
    // go-ahead; the form is sent at once instead.
    transfer.addHeader("Expect:");
    transfer.applyHeaders();
    transfer.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    transfer.set(CURLOPT_POSTFIELDS, body.c_str());
    // The status is deliberately not looked at: the caller reads whatever answer came
    // and judges it by its content.
    std::string answer;
    transfer.perform(answer);
    return answer;
}

int DownloadTile(const TileRequest &request)
{
    const std::string tileName = std::filesystem::path(request.file).filename().string();
    Transfer transfer(request.url, request.limits, ErrorPart{ErrorKind::FetchingTile, {tileName}},
                      request.connections.get());

    // An empty cookie file switches on the in-memory cookie engine of this handle: the
    // redirects and the second fetch below send back what earlier answers set. The
    // run's cookie file, set up with the transfer, switches it on as well.
    if (CookieFile().empty())
        transfer.set(CURLOPT_COOKIEFILE, "");
    transfer.set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    transfer.addHeader("Accept: */*");
    transfer.addHeader("Connection: Keep-Alive");
    transfer.applyHeaders();
    transfer.set(CURLOPT_REFERER, request.referer.c_str());
    transfer.set(CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");

    // Without a ticked proxy the request goes out directly, whatever http_proxy says; with
    // one it goes through it for every host, whatever no_proxy says.
    // The run's fixed proxy, set up with the transfer, comes before both.
    std::string proxy;
    if (request.useProxy && !request.proxyHost.empty())
        proxy = request.proxyHost + ":" + std::to_string(request.proxyPort);
    if (FixedProxy().empty())
        transfer.set(CURLOPT_PROXY, proxy.c_str());
    if (!proxy.empty() && FixedProxy().empty()) {
        transfer.set(CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        transfer.set(CURLOPT_NOPROXY, "");
    }

    int requests = 0;
    while (!fileExists(request.file)) {
        ++requests;
        fetchTileOnce(transfer, request);
    }
    const std::int32_t size = fileExists(request.file) ? GetFileSize(request.file) : 0;
    if (size == 0) {
        ++requests;
        fetchTileOnce(transfer, request);
    }
    return requests;
}

} // namespace velmora
