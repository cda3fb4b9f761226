#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class Error;

// libcurl's global state: one instance at program start, before any thread uses curl.
class CurlGlobal
{
public:
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal &) = delete;
    CurlGlobal &operator=(const CurlGlobal &) = delete;
};

// Limits that keep a request from hanging or flooding memory.
struct TransferLimits
{
    // For the connection to be made (name resolution included).
    std::chrono::seconds connectTimeout{30};
    // Once connected, a transfer that receives fewer than `slowBytes` (headers and body)
    // within `slowTime` is aborted as too slow; every `slowBytes` that arrive start the
    // time again. A silent server is aborted the same way.
    std::size_t slowBytes = 1024;
    std::chrono::milliseconds slowTime{30000};
    std::size_t maxBodyBytes = 64u << 20;
    long maxRedirects = 15;
    // When given and set, the transfer is given up at libcurl's next progress call (about
    // once a second at the latest, while connecting too) with ErrorKind::TransferStopped,
    // its file discarded; a tile's pause after its request ends early.
    const std::atomic_bool *cancel = nullptr;
};

// Whether `error` is a transfer given up because its cancel flag was set.
bool IsTransferStopped(const Error &error);

// The proxy every request of the process goes through, "http://[user:password@]host:port":
// reader page, layout query and tiles, whatever the environment or a tile request's own
// proxy say. The credentials go to the proxy only. Empty (the default): none. Set it
// before the first request; requests read it without a lock.
void SetFixedProxy(const std::string &url);
const std::string &FixedProxy();

// The Netscape cookie file whose cookies go with every request of the process (reader
// page, layout query, tiles), each by its domain, path, secure flag and expiry. libcurl's
// cookie engine reads it afresh for every transfer and never writes it; cookies an answer
// sets stay within that transfer (and, for a tile, its second fetch and redirects). Empty
// (the default): none. Set it before the first request; requests read it without a lock.
void SetCookieFile(const std::string &path);
const std::string &CookieFile();

// Cookies kept in memory only (from a browser's store), as lines of a Netscape cookie
// file: they go to libcurl's cookie engine with every request of the process, like those
// of the cookie file, and are never written anywhere. Set them before the first request.
void SetCookieLines(std::vector<std::string> lines);
const std::vector<std::string> &CookieLines();

// How the certificates of HTTPS sites are checked, for every request of the process
// (reader page, layout query, tiles). By default against the system's CA certificates:
// libcurl's bundle and folder, or the file and folders SSL_CERT_FILE and SSL_CERT_DIR
// name instead, as OpenSSL programs take them. `extraCaFile`, a PEM file, adds its CA
// certificates to those; with `verify` false nothing is checked. Read from the
// environment when first needed unless set before; set it before the first request,
// requests read it without a lock. Throws Error(CannotOpenFile) when `extraCaFile` cannot
// be read.
void SetTlsTrust(bool verify, const std::string &extraCaFile = {});

// Whether `error` is the site's certificate (or the CA certificates to check it with)
// being refused: the same answer would come again, so the request is not repeated.
bool IsCertificateProblem(const Error &error);

// Fetches `url` (http or https only, redirects included) into `path`, written whole or
// not at all; the body goes straight to a temporary file beside `path`. The
// environment's proxy settings apply, as for a browser download. Throws Error naming
// the address and the reason (connection failure, too slow, HTTP status >= 400), or
// DiskError when the file cannot be written.
void FetchToFile(const std::string &url, const std::string &path,
                 const TransferLimits &limits = {});

// Opens a connection to the host of the https address `url` (through the proxy a fetch
// would take) and checks its certificate, without sending a request. Throws Error as
// FetchToFile does, a refused certificate included.
void CheckCertificate(const std::string &url, const TransferLimits &limits = {});

// Sends a synchronous form POST and returns the answer body (at most maxBodyBytes); the
// status is not looked at unless the transfer itself fails. Throws Error naming the
// address and the reason (connection failure, too slow, too large).
std::string PostForm(const std::string &url, const std::string &body,
                     const TransferLimits &limits = {});

// The connections of one download, kept open between tile fetches: a set of idle
// request handles, each holding the connection it last used. A fetch takes a handle (or
// a new one when none is idle), so a connection is only ever used by one thread at a
// time, and gives it back when it ends; the next fetch to the same host and proxy sends
// its request over that connection instead of opening another. A connection the server
// closed or that broke is noticed by the network library and simply opened again. TLS
// sessions and resolved names are shared by all handles (under a lock), so a new
// connection to a host seen before resumes its TLS session. Safe to use from any thread.
class ConnectionPool
{
public:
    // At most `maxIdle` handles are kept while idle; any beyond are closed.
    explicit ConnectionPool(std::size_t maxIdle = 64);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool &) = delete;
    ConnectionPool &operator=(const ConnectionPool &) = delete;

    // Handles idle now.
    std::size_t idleCount() const;

private:
    friend struct ConnectionPoolAccess;
    struct Private;
    std::unique_ptr<Private> d;
};

// One tile fetch as the tile worker makes it.
struct TileRequest
{
    std::string url;
    std::string referer;
    std::string file;
    // Proxy to use; empty host or not ticked means explicitly no proxy.
    bool useProxy = false;
    std::string proxyHost;
    int proxyPort = 0;
    // Pause after every request, taken while the caller still holds its permit.
    std::chrono::milliseconds pause{1000};
    TransferLimits limits;
    // Where the fetch takes its connection from; none: a connection of its own, closed
    // when the fetch ends.
    std::shared_ptr<ConnectionPool> connections;
};

// Fetches one tile into its file unless the file is already there and not empty:
// one GET while the file is missing, then one more when it came out empty.
// HTTP/1.1, in-memory cookies shared by both fetches and their redirects (and by no other
// tile, pooled connection or not), the fixed
// Accept/Referer/User-Agent/Connection headers. The body is streamed to a temporary
// file beside the tile file and renamed into place only when it is empty or a complete
// JPEG image (CheckTile), so a tile file is whole or not there at all.
// Every request is followed by `pause`, whether it succeeded or failed, counted from
// the moment its answer is in (checking and saving the tile happen within it).
// Throws Error naming the tile: a final status outside 2xx (code() is the status), a
// body that is not a complete JPEG (code() is the status, the message says why), a
// transfer that failed or was too slow (code() is the CURLcode). Throws DiskError
// naming the file and the system's reason when the tile file or its temporary file
// cannot be created or written; when the folder refuses the temporary file, no
// request is made and there is no pause.
// Returns the number of requests made (0, 1 or 2).
int DownloadTile(const TileRequest &request);

} // namespace velmora
