#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace velmora {

// A counting semaphore shared between the action that creates it and the workers that
// wait on it. Workers hold a shared_ptr, so a permit always goes back to the limiter it
// was taken from, even after a later run has replaced the one in the application state.
// Permits go to the waiters in the order they came: workers started page after page are
// served page after page, so the pages' tiles come in together instead of scattered
// over the whole run.
class Limiter
{
public:
    explicit Limiter(int permits) : m_permits(permits), m_free(permits) {}

    Limiter(const Limiter &) = delete;
    Limiter &operator=(const Limiter &) = delete;

    int permits() const noexcept { return m_permits; }

    void acquire()
    {
        std::unique_lock lock(m_mutex);
        if (m_free > 0 && m_waiting.empty()) {
            --m_free;
            return;
        }
        Waiter self;
        m_waiting.push_back(&self);
        // release() hands the permit over and takes the waiter off the queue.
        self.woken.wait(lock, [&self] { return self.granted; });
    }

    bool tryAcquire()
    {
        std::lock_guard lock(m_mutex);
        if (m_free == 0 || !m_waiting.empty())
            return false;
        --m_free;
        return true;
    }

    void release()
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting.empty()) {
            ++m_free;
            return;
        }
        Waiter *next = m_waiting.front();
        m_waiting.pop_front();
        next->granted = true;
        next->woken.notify_one();
    }

    // Workers waiting for a permit now.
    int waiting() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_waiting.size());
    }

private:
    struct Waiter
    {
        std::condition_variable woken;
        bool granted = false;
    };

    int m_permits;
    mutable std::mutex m_mutex;
    int m_free;
    std::deque<Waiter *> m_waiting;
};

// Holds one permit for as long as it lives.
class LimiterPermit
{
public:
    explicit LimiterPermit(std::shared_ptr<Limiter> limiter)
        : m_limiter(std::move(limiter))
    {
        m_limiter->acquire();
    }
    ~LimiterPermit() { m_limiter->release(); }

    LimiterPermit(const LimiterPermit &) = delete;
    LimiterPermit &operator=(const LimiterPermit &) = delete;

private:
    std::shared_ptr<Limiter> m_limiter;
};

} // namespace velmora
