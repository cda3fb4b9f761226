#include "core/allocatorarenas.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace velmora;

#if defined(__GLIBC__)

namespace {

// The arenas the C library has made so far: one <heap> element each in its report.
int arenasNow()
{
    char *text = nullptr;
    std::size_t size = 0;
    FILE *report = open_memstream(&text, &size);
    if (!report)
        return -1;
    malloc_info(0, report);
    std::fclose(report);
    int count = 0;
    for (const char *at = text; (at = std::strstr(at, "<heap nr=")); ++at)
        ++count;
    std::free(text);
    return count;
}

// Starts `count` threads that each allocate while all of them are alive (as a batch of
// tile workers does), and returns the arenas there are afterwards.
int arenasAfterAllocatingThreads(int count)
{
    std::vector<std::thread> threads;
    std::atomic<int> allocated{0};
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&] {
            std::vector<char *> blocks;
            for (int j = 0; j < 64; ++j)
                blocks.push_back(static_cast<char *>(std::malloc(1024)));
            ++allocated;
            while (allocated.load() < count)
                std::this_thread::yield();
            for (char *block : blocks)
                std::free(block);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return arenasNow();
}

// This process's resident memory now, in KiB.
long residentKiB()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld", &kib) == 1)
            break;
    std::fclose(status);
    return kib;
}

// A sanitizer puts an allocator of its own in place of the C library's: then there are no
// arenas to bound and nothing these tests could see.
bool sanitizerAllocator()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

} // namespace

// Memory freed inside an arena, with a block still in use above it, stays resident until
// it is handed back; then it goes.
TEST(AllocatorArenas, FreedMemoryGoesBackToTheSystem)
{
    if (sanitizerAllocator())
        GTEST_SKIP() << "built with a sanitizer, whose allocator replaces the C library's";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            BoundMallocArenas();
            std::vector<char *> blocks;
            for (int i = 0; i < 32 * 1024; ++i) {
                blocks.push_back(static_cast<char *>(std::malloc(1000)));
                std::memset(blocks.back(), 1, 1000);
            }
            char *const top = blocks.back();
            blocks.pop_back();
            for (char *block : blocks)
                std::free(block);
            const long held = residentKiB();
            ReleaseFreedMemory();
            const long after = residentKiB();
            std::fprintf(stderr, "resident: %ld KiB, then %ld KiB\n", held, after);
            std::free(top);
            std::exit(held - after >= 16 * 1024 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "resident: ");
}

// Sets an environment variable (or removes it, for nullptr) until it goes. The death
// tests below start the test program again, and the C library reads MALLOC_ARENA_MAX
// when a program starts: each case sees the variable as its row sets it, whatever the
// environment the tests run in.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const char *value)
        : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    std::optional<std::string> m_old;
};

// In a process of its own, so that only its own threads have made arenas: bounded, eight
// threads allocating at once share the program's arenas; a bound the user chose in
// MALLOC_ARENA_MAX is kept; without a bound they get one each.
TEST(AllocatorArenas, BoundHoldsWhileManyThreadsAllocate)
{
    if (sanitizerAllocator())
        GTEST_SKIP() << "built with a sanitizer, whose allocator replaces the C library's";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int Threads = 8;
    struct Row
    {
        const char *arenaMax; // MALLOC_ARENA_MAX, or none
        bool bind;            // whether the program calls BoundMallocArenas
        int fewest, most;     // the arenas there may be after the threads
    };
    const Row rows[] = {
        {nullptr, true, 1, MallocArenas},
        {"3", true, 3, 3},
        {nullptr, false, MallocArenas + 1, Threads + 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("MALLOC_ARENA_MAX=") + (row.arenaMax ? row.arenaMax : "(none)")
                     + (row.bind ? ", bound" : ", not bound"));
        const ScopedVariable arenaMax("MALLOC_ARENA_MAX", row.arenaMax);
        EXPECT_EXIT(
            {
                const bool bound = !row.bind || BoundMallocArenas();
                const int arenas = arenasAfterAllocatingThreads(Threads);
                std::fprintf(stderr, "arenas: %d\n", arenas);
                std::exit(bound && arenas >= row.fewest && arenas <= row.most ? 0 : 1);
            },
            testing::ExitedWithCode(0), "arenas: ");
    }
}

#endif
