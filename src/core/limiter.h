#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace velmora {

// A counting semaphore shared between the action that creates it and the workers that
// wait on it. Workers hold a shared_ptr, so a permit always goes back to the limiter it
// was taken from, even after a later run has replaced the one in the application state.
// A waiter may bring its place in line (a number given when it was created); a permit
// that comes free goes to the waiting one with the lowest, and among waiters without
// one, in the order they came. Threads started one after the other do not reach the
// limiter in that order: workers created page after page and numbered so are served
// page after page, and the pages' tiles come in together instead of scattered over the
// whole run.
class Limiter
{
public:
    explicit Limiter(int permits) : m_permits(permits), m_free(permits) {}

    Limiter(const Limiter &) = delete;
    Limiter &operator=(const Limiter &) = delete;

    int permits() const noexcept { return m_permits; }

    // Waits in the order of arrival, after every waiter that brought a place in line.
    void acquire() { acquireAs(std::nullopt); }
    // Waits at `place` in line: before every waiter with a higher one.
    void acquire(std::uint64_t place) { acquireAs(place); }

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
        const auto first = m_waiting.begin();
        Waiter *next = first->second;
        m_waiting.erase(first);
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
    // (no place given, place or arrival): waiters with a place come first.
    using Key = std::pair<bool, std::uint64_t>;

    void acquireAs(std::optional<std::uint64_t> place)
    {
        std::unique_lock lock(m_mutex);
        if (m_free > 0 && m_waiting.empty()) {
            --m_free;
            return;
        }
        Waiter self;
        const Key key{!place, place ? *place : m_arrivals++};
        m_waiting.emplace(key, &self);
        // release() hands the permit over and takes the waiter out of the line.
        self.woken.wait(lock, [&self] { return self.granted; });
    }

    int m_permits;
    mutable std::mutex m_mutex;
    int m_free;
    std::uint64_t m_arrivals = 0;
    std::multimap<Key, Waiter *> m_waiting;
};

// Holds one permit for as long as it lives.
class LimiterPermit
{
public:
    // Waits at `place` in line when given, else in the order of arrival (see Limiter).
    explicit LimiterPermit(std::shared_ptr<Limiter> limiter, std::optional<std::uint64_t> place = std::nullopt)
        : m_limiter(std::move(limiter))
    {
        if (place)
            m_limiter->acquire(*place);
        else
            m_limiter->acquire();
    }
    ~LimiterPermit() { m_limiter->release(); }

    LimiterPermit(const LimiterPermit &) = delete;
    LimiterPermit &operator=(const LimiterPermit &) = delete;

private:
    std::shared_ptr<Limiter> m_limiter;
};

} // namespace velmora
