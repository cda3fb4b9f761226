/*
 * Installs SIGINT and SIGTERM handlers that set a shared flag and write a byte into a socket pair.
 * A notifier on the other end reads it on the owning thread and emits stopRequested. The
 * destructor restores default handling and closes both ends.
 */
#include "cli/stopsignal.h"

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace velmora {

namespace {

std::atomic_bool stopFlag{false};
int wakeUp[2] = {-1, -1};

extern "C" void onSignal(int)
{
    // A signal arriving once the flag is set exits at once with 130 rather than waiting for the
    // stop to finish.
    if (stopFlag.exchange(true))
        ::_exit(130);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeUp[0], &byte, 1);
}

} // namespace

StopSignal::StopSignal(QObject *parent)
    : QObject(parent)
{
    // On failure no handler is installed, so both signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeUp) != 0)
        return;
    m_notifier = new QSocketNotifier(wakeUp[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(wakeUp[1], &byte, 1);
        emit stopRequested();
    });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

StopSignal::~StopSignal()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    delete m_notifier;
    for (int &fd : wakeUp) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

const std::atomic_bool &StopSignal::flag()
{
    return stopFlag;
}

} // namespace velmora
