#include "core/limiter.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using velmora::Limiter;

namespace {

// Spins (yielding) until `done` holds; false when it did not within a bounded number of
// passes, so a broken limiter fails the test instead of hanging it.
template <typename Done>
bool waitFor(Done done)
{
    for (long pass = 0; pass < 50'000'000; ++pass) {
        if (done())
            return true;
        std::this_thread::yield();
    }
    return done();
}

} // namespace

// Workers are served in the order they began to wait, whatever order the system wakes
// threads in, and a waiter that came first is never overtaken by tryAcquire.
TEST(Limiter, PermitsGoToWaitersInTheOrderTheyCame)
{
    for (const int permits : {1, 3}) {
        SCOPED_TRACE(std::to_string(permits) + " permits");
        auto limiter = std::make_shared<Limiter>(permits);
        for (int i = 0; i < permits; ++i)
            limiter->acquire();

        constexpr int Waiters = 12;
        std::mutex mutex;
        std::vector<int> served;
        std::vector<std::thread> threads;
        for (int i = 0; i < Waiters; ++i) {
            threads.emplace_back([&, i] {
                limiter->acquire();
                {
                    std::lock_guard lock(mutex);
                    served.push_back(i);
                }
                limiter->release();
            });
            // The next one starts only once this one waits.
            ASSERT_TRUE(waitFor([&] { return limiter->waiting() == i + 1; })) << "waiter " << i;
        }
        EXPECT_FALSE(limiter->tryAcquire()) << "a permit went past the queue";

        for (int i = 0; i < permits; ++i)
            limiter->release();
        for (std::thread &thread : threads)
            thread.join();

        std::vector<int> expected;
        for (int i = 0; i < Waiters; ++i)
            expected.push_back(i);
        if (permits == 1) {
            EXPECT_EQ(served, expected);
        }
        EXPECT_EQ(served.size(), expected.size());
        // Every permit is back, and no more.
        for (int i = 0; i < permits; ++i)
            EXPECT_TRUE(limiter->tryAcquire()) << "permit " << i;
        EXPECT_FALSE(limiter->tryAcquire());
    }
}

// Waiters that bring their place in line are served by it, lowest first, whatever order
// they came in, and before every waiter that brought none.
TEST(Limiter, PermitsGoByPlaceInLineBeforeArrival)
{
    auto limiter = std::make_shared<Limiter>(1);
    limiter->acquire();

    // (place, or -1 for none) in the order the waiters come.
    const std::vector<int> arrivals = {-1, 7, 3, -1, 9, 0, 3, 5};
    std::mutex mutex;
    std::vector<int> served;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        threads.emplace_back([&, i] {
            if (arrivals[i] < 0)
                limiter->acquire();
            else
                limiter->acquire(static_cast<std::uint64_t>(arrivals[i]));
            {
                std::lock_guard lock(mutex);
                served.push_back(static_cast<int>(i));
            }
            limiter->release();
        });
        ASSERT_TRUE(waitFor([&] { return limiter->waiting() == static_cast<int>(i) + 1; })) << "waiter " << i;
    }
    limiter->release();
    for (std::thread &thread : threads)
        thread.join();

    // Places 0, 3 (the first to come), 3, 5, 7, 9; then those without, as they came.
    EXPECT_EQ(served, (std::vector<int>{5, 2, 6, 7, 1, 4, 0, 3}));
    EXPECT_TRUE(limiter->tryAcquire());
    EXPECT_FALSE(limiter->tryAcquire());
}
