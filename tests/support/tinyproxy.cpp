/*
 * Runs a tinyproxy process for tests. The constructor writes its configuration into the temporary
 * folder, spawns it in the foreground with standard output and error sent to one file, and polls
 * until its port accepts connections. stop sends SIGTERM, waits up to five seconds, then kills and
 * reaps it; it runs from the destructor and from the constructor's own failure path. An m_pid of
 * -1 marks that there is no child left to signal.
 */
#include "support/tinyproxy.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/freeport.h"

// Declared so the child gets the test's own environment, PATH included.
extern char **environ;

namespace {

// A file that cannot be opened gives an empty string, since nothing is copied into the string
// stream.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// posix_spawn's file actions, destroyed on every path.
class SpawnActions
{
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&m_actions); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&m_actions); }
    SpawnActions(const SpawnActions &) = delete;
    SpawnActions &operator=(const SpawnActions &) = delete;

    posix_spawn_file_actions_t *get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

} // namespace

TinyProxy::TinyProxy(const std::string &user, const std::string &password)
{
    m_port = FreeLocalPort();
    const std::string config = m_dir.file("tinyproxy.conf");
    const std::string output = m_dir.file("tinyproxy.out");
    {
        std::ofstream out(config);
        out << "Port " << m_port << "\n"
            << "Listen 127.0.0.1\n"
            << "Allow 127.0.0.1\n"
            << "Timeout 30\n"
            << "MaxClients 20\n"
            << "LogFile \"" << m_dir.file("tinyproxy.log") << "\"\n"
            << "LogLevel Info\n";
        // The BasicAuth line is written only for a non-empty user; the password goes in as given.
        if (!user.empty())
            out << "BasicAuth " << user << " " << password << "\n";
        if (!out)
            throw std::runtime_error("cannot write " + config);
    }

    // The file actions run in the child in this order: stdin from /dev/null, stdout into the
    // output file, then stderr made a copy of stdout, so both land in the one file that is read
    // back on failure.
    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, output.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, STDERR_FILENO);
    // argv must hold non-const char pointers, so the fixed words live in local strings that
    // outlast the spawn.
    std::string program = "tinyproxy", foreground = "-d", configFlag = "-c";
    char *argv[] = {program.data(), foreground.data(), configFlag.data(),
                    const_cast<char *>(config.c_str()), nullptr};
    if (::posix_spawnp(&m_pid, "tinyproxy", actions.get(), nullptr, argv, environ) != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start tinyproxy (is it installed?)");
    }

    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Checks every 20 ms. A child that ended is reaped by waitpid and m_pid cleared, so stop()
    // will not signal a pid that may be reused. After 10 seconds stop() is called by hand, because
    // a destructor does not run for an object whose constructor throws.
    while (!LocalPortAccepts(m_port)) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            throw std::runtime_error("tinyproxy ended at start: " + readFile(output));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            stop();
            throw std::runtime_error("tinyproxy did not accept connections on port " +
                                     std::to_string(m_port) + ": " + readFile(output));
        }
        std::this_thread::sleep_for(20ms);
    }
}

TinyProxy::~TinyProxy()
{
    stop();
}

std::string TinyProxy::log() const
{
    return readFile(m_dir.file("tinyproxy.log"));
}

void TinyProxy::stop()
{
    // Returns at once when there is no child, so the destructor after a stop or a failed start
    // does nothing.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    int status = 0;
    // waitpid gives 0 while the child still runs; its pid, or -1 on an error, ends the loop.
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    m_pid = -1;
}
