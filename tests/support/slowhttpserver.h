#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A server on 127.0.0.1 that never finishes an answer: after reading a request head it
// either stays silent, or sends a 200 head announcing a long body and then drips that
// body one byte at a time. Each connection is served on a thread of its own until the
// client gives up or the server goes.
class SlowHttpServer
{
public:
    enum class Mode { Silent, Drip };

    // `interval`: the time between two bytes in Drip mode.
    explicit SlowHttpServer(Mode mode,
                            std::chrono::milliseconds interval = std::chrono::milliseconds(1500));
    ~SlowHttpServer();
    SlowHttpServer(const SlowHttpServer &) = delete;
    SlowHttpServer &operator=(const SlowHttpServer &) = delete;

    int port() const { return m_port; }
    std::string host() const; // "127.0.0.1:PORT"
    std::string url(const std::string &path) const;

    // Request heads received so far.
    int requestCount() const;
    // Connections being served now (clients that have not given up).
    int openConnections() const;

private:
    void serve();
    void answer(int connection);

    Mode m_mode;
    std::chrono::milliseconds m_interval;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_open{0};
    std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::thread m_thread;
};
