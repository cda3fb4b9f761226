#include "support/freeport.h"

#include <cstdint>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A socket descriptor closed when it goes.
class Socket
{
public:
    // SOCK_CLOEXEC keeps the descriptor out of programs started through exec, such as those run by
    // runCommand.
    Socket() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        // A failed socket() leaves -1, which must not be closed.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

int FreeLocalPort()
{
    Socket socket;
    if (socket.fd() < 0)
        throw std::runtime_error("cannot create a socket");
    // Port 0 asks the kernel to choose an unused port during bind.
    sockaddr_in address = loopback(0);
    if (::bind(socket.fd(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind a socket on 127.0.0.1");
    socklen_t length = sizeof address;
    if (::getsockname(socket.fd(), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("cannot read the port of a socket");
    // The socket closes on return, so another process may take the port before the caller uses it.
    return ntohs(address.sin_port);
}

bool LocalPortAccepts(int port)
{
    Socket socket;
    if (socket.fd() < 0)
        return false;
    sockaddr_in address = loopback(port);
    // A blocking connect. It fails at once with a refusal when nothing listens, and succeeds when
    // a listener's backlog takes the connection.
    return ::connect(socket.fd(), reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}

int ListenOnLocalPort(int &port)
{
    // A bare descriptor rather than Socket, because ownership passes to the caller on success.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        throw std::runtime_error("cannot create a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The value-initialised address carries port 0, so the kernel picks the port. Because the
    // conditions short-circuit, the first failing call stops the rest, and the listener is closed
    // before throwing.
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 8) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(listener);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    // Written only after every step succeeded, so a throw leaves `port` untouched.
    port = ntohs(address.sin_port);
    return listener;
}
