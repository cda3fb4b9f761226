#include "core/leftovers.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/atomicfile.h"
#include "support/tempdir.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

void put(const std::string &path, const std::string &bytes = "jpeg")
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> namesIn(const std::string &dir)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// The pid of a process that has ended and been reaped: no process has it now.
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Whether `path` is locked by someone else now: its lock cannot be taken.
bool lockedElsewhere(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// A file held open and locked the way a writer at work holds its temporary file.
struct HeldLock
{
    int fd = -1;
    explicit HeldLock(const std::string &path)
        : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
    }
    ~HeldLock() { ::close(fd); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
};

// The body of a writer killed in the middle of its work: a page and a book under way.
[[noreturn]] void writeAndWait(const std::string &folder, int ready)
{
    AtomicFile page(folder + "/0004_1_1.jpg");
    page.write("half a tile");
    PendingFile book(folder + "/book.cbz");
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(ready, &byte, 1);
    for (;;)
        ::pause();
}

// A child writing into `folder` as writeAndWait does; its pid once its files exist.
pid_t writerHoldingTemporaryFiles(const std::string &folder)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        writeAndWait(folder, ready[1]);
    }
    ::close(ready[1]);
    char byte = 0;
    const ssize_t got = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    return got == 1 ? child : -1;
}

} // namespace

TEST(Leftovers, TemporaryFilesAreHiddenAndLockedWhileTheyLive)
{
    TempDir dir;
    {
        AtomicFile file(dir.file("0001.jpg"));
        PendingFile book(dir.file("book.cbz"));
        const std::set<std::string> names = namesIn(dir.path());
        ASSERT_EQ(names.size(), 3u);
        for (const std::string &name : names) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(name.starts_with(TemporaryNamePrefix));
            const std::string tail = name.substr(TemporaryNamePrefix.size() + 6);
            EXPECT_TRUE(tail == ".0001.jpg" || tail == ".book.cbz" || tail == "+book.cbz");
            // The "+" file is the one the ZIP library replaces with its own; the locked
            // file of the same letters stands for it.
            EXPECT_EQ(lockedElsewhere(dir.file(name)), tail != "+book.cbz");
            // Room left for the ZIP library's ".XXXXXX".
            EXPECT_EQ(name.size() + 7, tail.size() - 1 + TemporaryNameExtra);
        }
        EXPECT_TRUE(names.count(book.path().substr(dir.path().size() + 1))) << book.path();
        EXPECT_TRUE(book.path().ends_with("+book.cbz")) << book.path();
        EXPECT_EQ(RemoveOrphanedTemporaryFiles(dir.path()), 0);
        EXPECT_EQ(namesIn(dir.path()).size(), 3u);

        file.write("jpeg");
        file.commit(Durability::Flushed);
    }
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"0001.jpg"}));
}

// The clean-up against every name that looks like a temporary file and is not one the
// program may remove: the user's own files, books of titles with ".part-" in them, names
// of nearly the right shape, folders, links, another user's files, files of writers at
// work; and the files of writers that have ended, which go.
TEST(Leftovers, OnlyTheProgramsOwnFilesOfEndedWritersGo)
{
    TempDir dir;
    const std::string ended = std::to_string(endedProcess());
    enum Kind { File, EmptyFile, Folder, Link, Locked, OtherUser };
    struct Row
    {
        std::string name;
        bool stays;
        Kind kind = File;
    };
    const std::vector<Row> rows = {
        {"0001.jpg", true},
        {"0001_1_1.jpg", false}, // its page has its image
        {"0001_6_3.jpg", false},
        {"0002.jpg", true, EmptyFile},
        {"0002_1_1.jpg", true}, // its page image is empty
        {"0003_2_2.jpg", true}, // no page image
        {"0001_7_1.jpg", true}, // not a tile name
        {"0001_1_1.jpeg", true},
        {"10001_1_1.jpg", true},
        {"notes.txt", true},
        // The user's files, and books of titles that look like temporary names of old.
        {"report.part-2024.05-final.pdf", true},
        {"notes.part-1.1-abcdef", true},
        {"Weekly.part-1.2-Spring.cbz", true},
        {"Weekly.part-1.2-Spring.pdf", true},
        {"0003_1_1.jpg.part-" + ended + ".123-AbC123", true},
        {"book.cbz.part-" + ended + ".123-AbC123.xYz789", true},
        // Nearly the shape.
        {"velmora-AbC123.0001.jpg", true},
        {".Velmora-AbC123.0001.jpg", true},
        {".velmora-AbC12.0001.jpg", true},
        {".velmora-AbC1_3.0001.jpg", true},
        {".velmora-AbC123-0001.jpg", true},
        {".velmora-AbC123", true},
        {".velmora-AbC123.", true},
        {".velmora-AbC123+", true},
        // The shape, but not the program's to remove.
        {".velmora-FoLder.0001.jpg", true, Folder},
        {".velmora-SyMlnk.notes.txt", true, Link},
        {".velmora-LiVe01.0005.jpg", true, Locked},
        {".velmora-LiVe02.book.cbz", true, Locked},
        {".velmora-LiVe02+book.cbz", true},
        {".velmora-LiVe02+book.cbz.XyZ789", true},
        {".velmora-OtHer1.0005.jpg", true, OtherUser},
        {".velmora-OtHer2.book.pdf", true, OtherUser},
        {".velmora-OtHer2+book.pdf", true},
        // Left by writers that have ended.
        {".velmora-DeAd01.0005.jpg", false},
        {".velmora-DeAd02.0001_1_1.jpg", false},
        {".velmora-DeAd03.book.cbz", false},
        {".velmora-DeAd03+book.cbz", false},
        {".velmora-DeAd03+book.cbz.XyZ789", false},
        {".velmora-DeAd04+book.pdf", false}, // its locked file went first
        {".velmora-DeAd05+Weekly.part-1.2-Spring.cbz.a1B2c3", false},
    };
    const bool root = ::geteuid() == 0;
    std::vector<std::unique_ptr<HeldLock>> locks;
    std::set<std::string> staying;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.file(row.name);
        switch (row.kind) {
        case Folder:
            ASSERT_TRUE(fs::create_directory(path));
            break;
        case Link:
            ASSERT_EQ(::symlink("notes.txt", path.c_str()), 0);
            break;
        case EmptyFile:
            put(path, "");
            break;
        case OtherUser:
            if (!root)
                continue; // only root can give a file away
            put(path);
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            break;
        default:
            put(path);
        }
        if (row.kind == Locked)
            locks.push_back(std::make_unique<HeldLock>(path));
        if (row.stays)
            staying.insert(row.name);
    }
    // Without root there is no other user's locked file: its "+" file goes like any.
    if (!root)
        staying.erase(".velmora-OtHer2+book.pdf");
    // And the real writers of this process, at work.
    AtomicFile page(dir.file("0006.jpg"));
    PendingFile book(dir.file("book.epub"));
    int removable = 0;
    for (const std::string &name : namesIn(dir.path())) {
        if (name.ends_with("0006.jpg") || name.ends_with("book.epub"))
            staying.insert(name);
        removable += !staying.count(name);
    }

    EXPECT_EQ(RemoveLeftovers(dir.path()), removable);
    EXPECT_EQ(namesIn(dir.path()), staying);
    EXPECT_EQ(RemoveLeftovers(dir.path()), 0);
    EXPECT_TRUE(fs::exists(dir.file("notes.txt")));

    // Once their writers let go, the program's own files go too.
    locks.clear();
    EXPECT_EQ(RemoveOrphanedTemporaryFiles(dir.path()), 4);
    for (const std::string &name : namesIn(dir.path()))
        EXPECT_FALSE(name.starts_with(".velmora-LiVe")) << name;
}

TEST(Leftovers, AWriterThatRunsKeepsItsFilesUntilItIsKilled)
{
    TempDir dir;
    const pid_t writer = writerHoldingTemporaryFiles(dir.path());
    ASSERT_GT(writer, 0);
    ASSERT_EQ(namesIn(dir.path()).size(), 3u);

    EXPECT_EQ(RemoveLeftovers(dir.path()), 0);
    EXPECT_EQ(namesIn(dir.path()).size(), 3u);

    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(RemoveLeftovers(dir.path()), 3);
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

// A writer in another pid namespace (a container, a sandbox) has a pid that means nothing
// here, or another process's; its lock still says it is at work.
TEST(Leftovers, AWriterInAnotherPidNamespaceKeepsItsFiles)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a new pid namespace needs root (CAP_SYS_ADMIN)";
    TempDir dir;
    int ready[2], announce[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(announce), 0);
    const pid_t outer = ::fork();
    ASSERT_GE(outer, 0);
    if (outer == 0) {
        // As `unshare --pid --fork` does: the next child is pid 1 of a new namespace.
        pid_t inner = 0;
        if (::unshare(CLONE_NEWPID) == 0)
            inner = ::fork();
        if (inner == 0 && ::getpid() == 1)
            writeAndWait(dir.path(), ready[1]);
        [[maybe_unused]] const ssize_t n = ::write(announce[1], &inner, sizeof inner);
        if (inner > 0)
            ::waitpid(inner, nullptr, 0);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(announce[1]);
    pid_t writer = 0;
    const bool announced = ::read(announce[0], &writer, sizeof writer) == static_cast<ssize_t>(sizeof writer);
    ::close(announce[0]);
    if (!announced || writer <= 0) {
        ::close(ready[0]);
        ::waitpid(outer, nullptr, 0);
        GTEST_SKIP() << "this system refuses a new pid namespace";
    }
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!started)
        ::waitpid(outer, nullptr, 0);
    ASSERT_TRUE(started) << "the writer in the new pid namespace did not start";

    EXPECT_EQ(RemoveLeftovers(dir.path()), 0);
    EXPECT_EQ(namesIn(dir.path()).size(), 3u);

    ::kill(writer, SIGKILL);
    ::waitpid(outer, nullptr, 0);
    EXPECT_EQ(RemoveLeftovers(dir.path()), 3);
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(Leftovers, AFolderThatIsNotThereIsNoError)
{
    TempDir dir;
    EXPECT_EQ(RemoveLeftovers(dir.file("gone")), 0);
    EXPECT_EQ(RemoveOrphanedTemporaryFiles(dir.file("gone")), 0);
}
