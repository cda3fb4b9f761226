/*
 * Runs a single background thread that accepts connections on a kernel-chosen loopback port one at
 * a time. For each connection it reads until the head and any Content-Length body have arrived,
 * records those bytes under the mutex, then either sends the fixed answer (optionally in timed
 * chunks) or stays silent until the client leaves. Every wait polls in 50 ms slices and checks
 * m_stopping, which lets the destructor stop the thread and join it.
 */
#include "support/rawhttpserver.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/freeport.h"

namespace {

// Sets how long the loops can take to notice m_stopping.
constexpr int PollSliceMs = 50;
// How long one connection may take to deliver its request.
constexpr auto RequestBudget = std::chrono::seconds(10);

bool waitReadable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    // A positive result means data, end of file or an error is pending; 0 means the slice ran out.
    return ::poll(&entry, 1, PollSliceMs) > 0;
}

// The value of Content-Length in a request head; 0 when there is none.
std::size_t contentLength(const std::string &head)
{
    // Scanning starts after the request line. The name match ignores case, and stoul skips the
    // space, so "Content-Length: 12" gives 12; a value that cannot be parsed counts as 0.
    std::size_t lineStart = head.find("\r\n");
    while (lineStart != std::string::npos && lineStart + 2 < head.size()) {
        const std::size_t begin = lineStart + 2;
        const std::size_t end = head.find("\r\n", begin);
        const std::string line = head.substr(begin, end - begin);
        static const std::string name = "content-length:";
        if (line.size() > name.size() && ::strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
            try {
                return std::stoul(line.substr(name.size()));
            } catch (const std::exception &) {
                return 0;
            }
        }
        // At the last line end is npos, which ends the loop.
        lineStart = end;
    }
    return 0;
}

} // namespace

RawHttpServer::RawHttpServer(std::string answer)
    : RawHttpServer(std::move(answer), Pace{})
{
}

RawHttpServer::RawHttpServer(std::string answer, Pace pace)
    : m_answer(std::move(answer))
    , m_pace(pace)
{
    // The listener and port exist before the thread starts, so port() and url() are valid as soon
    // as construction returns.
    m_listener = ListenOnLocalPort(m_port);
    m_thread = std::thread([this] { serve(); });
}

RawHttpServer::~RawHttpServer()
{
    // The thread notices the flag within one poll slice; the listener is closed only after the
    // join.
    m_stopping = true;
    m_thread.join();
    ::close(m_listener);
}

std::string RawHttpServer::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> RawHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void RawHttpServer::serve()
{
    while (!m_stopping) {
        if (!waitReadable(m_listener))
            continue;
        // Accepting only after poll keeps the loop from blocking past a stop request.
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        answer(connection);
        ::close(connection);
    }
}

void RawHttpServer::answer(int connection)
{
    std::string received;
    std::size_t wanted = std::string::npos; // head plus body, once the head is complete
    const auto deadline = std::chrono::steady_clock::now() + RequestBudget;
    // The loop ends when the server stops, the whole request has arrived, the deadline passes, or
    // the client closes or fails.
    while (!m_stopping && received.size() < wanted && std::chrono::steady_clock::now() < deadline) {
        if (!waitReadable(connection))
            continue;
        char buffer[4096];
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(got));
        if (wanted == std::string::npos) {
            const std::size_t headEnd = received.find("\r\n\r\n");
            if (headEnd != std::string::npos)
                wanted = headEnd + 4 + contentLength(received.substr(0, headEnd + 2));
        }
    }
    {
        std::lock_guard lock(m_mutex);
        // Requests cut short by the deadline or the client are recorded too, as far as they came.
        m_requests.push_back(received);
    }
    if (m_pace.silent)
        waitWhileConnected(connection, std::chrono::hours(1));
    else
        send(connection);
    ::shutdown(connection, SHUT_WR);
}

void RawHttpServer::send(int connection)
{
    // Chunk 0 sends the whole answer as one piece.
    const std::size_t chunk = m_pace.chunk == 0 ? m_answer.size() : m_pace.chunk;
    std::size_t sent = 0;
    while (sent < m_answer.size()) {
        // The wait also comes before the first piece; it ends the send if the client goes or the
        // server stops.
        if (m_pace.interval.count() > 0 && !waitWhileConnected(connection, m_pace.interval))
            return;
        const std::size_t piece = std::min(chunk, m_answer.size() - sent);
        std::size_t done = 0;
        while (done < piece) {
            // MSG_NOSIGNAL gives an error instead of SIGPIPE when the client has gone. The inner
            // loop completes partial sends.
            const ssize_t count = ::send(connection, m_answer.data() + sent + done, piece - done, MSG_NOSIGNAL);
            if (count <= 0)
                return;
            done += static_cast<std::size_t>(count);
        }
        sent += piece;
    }
}

bool RawHttpServer::waitWhileConnected(int connection, std::chrono::milliseconds time) const
{
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
        if (m_stopping)
            return false;
        if (waitReadable(connection)) {
            char byte;
            // The request has been read whole: anything readable now is the client's end.
            if (::recv(connection, &byte, 1, MSG_PEEK) <= 0)
                return false;
        }
    }
    return true;
}
