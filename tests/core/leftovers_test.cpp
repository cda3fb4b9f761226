#include "core/leftovers.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <signal.h>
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

// A child that opens a temporary file for `target` and waits there, as a writer killed
// in the middle of its work would have; its pid once the file exists.
pid_t writerHoldingATemporaryFile(const std::string &target)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        AtomicFile file(target);
        file.write("half a tile");
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &byte, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const ssize_t got = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    return got == 1 ? child : -1;
}

} // namespace

TEST(Leftovers, TemporaryFilesNameTheirWriter)
{
    TempDir dir;
    AtomicFile file(dir.file("0001.jpg"));
    const std::set<std::string> names = namesIn(dir.path());
    ASSERT_EQ(names.size(), 1u);
    const std::string name = *names.begin();
    const std::string stem = "0001.jpg.part-" + TemporaryFileTag() + "-";
    EXPECT_EQ(name.substr(0, stem.size()), stem);
    EXPECT_EQ(name.size(), stem.size() + 6);
    EXPECT_EQ(TemporaryFileTag().substr(0, TemporaryFileTag().find('.')), std::to_string(::getpid()));
    EXPECT_NE(TemporaryFileTag().substr(TemporaryFileTag().find('.') + 1), "0") << "no start time";

    file.commit(Durability::Flushed);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"0001.jpg"}));
}

TEST(Leftovers, TilesOfStitchedPagesAndFilesOfEndedWritersGo)
{
    TempDir dir;
    const std::string ended = std::to_string(endedProcess());
    const std::string self = std::to_string(::getpid());
    struct Row
    {
        std::string name;
        bool stays;
    };
    const Row rows[] = {
        {"0001.jpg", true},
        {"0001_1_1.jpg", false},          // its page has its image
        {"0001_6_3.jpg", false},
        {"0002_1_1.jpg", true},           // its page image is empty
        {"0003_2_2.jpg", true},           // no page image
        {"0001_7_1.jpg", true},           // not a tile name
        {"0001_1_1.jpeg", true},
        {"10001_1_1.jpg", true},
        {"notes.txt", true},
        {"0003_1_1.jpg.part-" + ended + ".123-AbC123", false},   // its writer has ended
        {"0003_1_2.jpg.part-" + self + ".1-AbC123", false},      // pid used again since
        {"0003_1_3.jpg.part-" + TemporaryFileTag() + "-AbC123", true}, // this process
        {"book.cbz.part-" + ended + ".123-AbC123.xYz789", false}, // libzip's own, after ours
        {"0003_2_1.jpg.part-AbC123", true},                       // no writer named
        {"0003_2_2.jpg.part-x" + ended + ".123-AbC123", true},
        {"0003_2_3.jpg.part-" + ended + ".123-AbC12", true},
        {".part-" + ended + ".123-AbC123", true},
    };
    std::set<std::string> staying;
    for (const Row &row : rows) {
        put(dir.file(row.name));
        if (row.stays)
            staying.insert(row.name);
    }
    put(dir.file("0002.jpg"), "");
    staying.insert("0002.jpg");

    EXPECT_EQ(RemoveLeftovers(dir.path()), 5);
    EXPECT_EQ(namesIn(dir.path()), staying);
    EXPECT_EQ(RemoveLeftovers(dir.path()), 0);
}

TEST(Leftovers, AWriterThatRunsKeepsItsFileUntilItIsKilled)
{
    TempDir dir;
    const pid_t writer = writerHoldingATemporaryFile(dir.file("0004_1_1.jpg"));
    ASSERT_GT(writer, 0);
    ASSERT_EQ(namesIn(dir.path()).size(), 1u);

    EXPECT_EQ(RemoveLeftovers(dir.path()), 0);
    EXPECT_EQ(namesIn(dir.path()).size(), 1u);

    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(RemoveLeftovers(dir.path()), 1);
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(Leftovers, AFolderThatIsNotThereIsNoError)
{
    TempDir dir;
    EXPECT_EQ(RemoveLeftovers(dir.file("gone")), 0);
    EXPECT_EQ(RemoveOrphanedTemporaryFiles(dir.file("gone")), 0);
}
