/*
 * Starts a background thread that accepts loopback connections and gives each one its own thread,
 * for tests of clients that must give up. Each connection thread reads the request head and counts
 * it. It then either drips one byte per interval after a 200 header that promises far more, or, in
 * any other mode, sends nothing. In both cases it holds the connection until the client closes it
 * or the server stops. Counts of requests and open connections are atomics, read from the test
 * thread.
 */
#include "support/slowhttpserver.h"

#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/freeport.h"

namespace {

// Sets how long the loops can take to notice m_stopping.
constexpr int PollSliceMs = 50;

// Whether `fd` has something to read (data or its end) within one slice.
bool waitReadable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, PollSliceMs) > 0;
}

// Reads and drops what the client sends; false once it has closed its side.
bool clientStays(int fd)
{
    char buffer[4096];
    // Called after poll reports readable, so MSG_DONTWAIT only guards against blocking. Data is
    // dropped and keeps the client; 0 (closed) or an error means it has gone.
    return ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0;
}

} // namespace

SlowHttpServer::SlowHttpServer(Mode mode, std::chrono::milliseconds interval)
    : m_mode(mode)
    , m_interval(interval)
{
    m_listener = ListenOnLocalPort(m_port);
    m_thread = std::thread([this] { serve(); });
}

SlowHttpServer::~SlowHttpServer()
{
    // The acceptor is joined first, so m_connections gets no new threads while they are being
    // joined.
    m_stopping = true;
    m_thread.join();
    for (std::thread &connection : m_connections)
        connection.join();
    ::close(m_listener);
}

std::string SlowHttpServer::host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string SlowHttpServer::url(const std::string &path) const
{
    return "http://" + host() + path;
}

int SlowHttpServer::requestCount() const
{
    return m_requests.load();
}

int SlowHttpServer::openConnections() const
{
    return m_open.load();
}

void SlowHttpServer::serve()
{
    while (!m_stopping) {
        if (!waitReadable(m_listener))
            continue;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // Counted before the thread starts, so openConnections() sees the connection at once.
        ++m_open;
        // The lock guards m_connections against concurrent access while the connection's thread is
        // added.
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, connection] {
            answer(connection);
            ::close(connection);
            --m_open;
        });
    }
}

void SlowHttpServer::answer(int connection)
{
    std::string head;
    // Reads until the blank line that ends the head; any body is left unread.
    while (!m_stopping && head.find("\r\n\r\n") == std::string::npos) {
        if (!waitReadable(connection))
            continue;
        char buffer[4096];
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    if (m_stopping)
        return;
    // Only requests whose head arrived in full are counted.
    ++m_requests;

    if (m_mode == Mode::Drip) {
        // The promised 1000000 bytes are never all sent, so the client always waits for more body.
        static const std::string status = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                          "Content-Length: 1000000\r\n\r\n";
        if (::send(connection, status.data(), status.size(), MSG_NOSIGNAL) < 0)
            return;
    }
    // The first byte follows the head by one interval.
    auto next = std::chrono::steady_clock::now() + m_interval;
    while (!m_stopping) {
        // The client gives up by closing the connection.
        if (waitReadable(connection) && !clientStays(connection))
            return;
        if (m_mode == Mode::Drip && std::chrono::steady_clock::now() >= next) {
            if (::send(connection, "x", 1, MSG_NOSIGNAL) < 0)
                return;
            // Advancing from the previous deadline rather than from now keeps a steady pace even
            // when a poll slice overshoots.
            next += m_interval;
        }
    }
}
