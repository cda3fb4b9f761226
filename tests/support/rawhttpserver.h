#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A bare HTTP server on 127.0.0.1 for what a full server hides or will not do: it
// records every request byte for byte (request line included) and answers each one
// with the same fixed bytes, then closes the connection. It can also answer slowly or
// not at all; connections are served one after the other.
class RawHttpServer
{
public:
    // How the answer goes out.
    struct Pace
    {
        std::size_t chunk = 0;             // bytes per piece; 0: all at once
        std::chrono::milliseconds interval{0}; // before each piece
        bool silent = false;               // send nothing; wait for the client to give up
    };

    // `answer` is sent as it is: status line, headers, blank line and body.
    explicit RawHttpServer(std::string answer);
    RawHttpServer(std::string answer, Pace pace);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer &) = delete;
    RawHttpServer &operator=(const RawHttpServer &) = delete;

    int port() const { return m_port; }
    std::string url(const std::string &path) const;

    // The requests received so far, head and body as they came.
    std::vector<std::string> requests() const;

private:
    void serve();
    void answer(int connection);
    void send(int connection);
    // Waits `time`, or until the server stops or the client goes; false when either did.
    bool waitWhileConnected(int connection, std::chrono::milliseconds time) const;

    std::string m_answer;
    Pace m_pace;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};
