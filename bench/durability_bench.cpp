// What putting finished pages on the disk costs: writes page images of a given size the
// way the stitcher does, once as ordinary files and once synced (file and folder), into a
// folder on the file system under test, and prints the time per page of each.
//
//   durability_bench [--pages N] [--kb SIZE] [--dir FOLDER]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

#include "core/atomicfile.h"

namespace {

double msPerPage(const std::string &dir, const std::string &page, int pages, velmora::Durability durability)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < pages; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.jpg", i + 1);
        velmora::WriteFileAtomically(dir + name, page, durability);
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count() / pages;
}

} // namespace

int main(int argc, char **argv)
{
    int pages = 50;
    int kb = 1024;
    std::string base = std::filesystem::temp_directory_path().string();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pages") == 0)
            pages = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--kb") == 0)
            kb = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--dir") == 0)
            base = argv[i + 1];
    }
    if (pages < 1 || kb < 1) {
        std::fprintf(stderr, "durability_bench: --pages and --kb take positive numbers\n");
        return 2;
    }
    // Bytes that do not compress, like a JPEG's.
    std::string page(static_cast<std::size_t>(kb) * 1024, '\0');
    std::mt19937 random(1);
    for (char &c : page)
        c = static_cast<char>(random());

    const std::string dir = base + "/durability_bench." + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    // Alternate the two so that neither gets a quieter disk; the first round warms up.
    double ordinary = 0, flushed = 0;
    constexpr int Rounds = 3;
    for (int round = 0; round <= Rounds; ++round) {
        const double o = msPerPage(dir, page, pages, velmora::Durability::Ordinary);
        const double f = msPerPage(dir, page, pages, velmora::Durability::Flushed);
        if (round > 0) {
            ordinary += o / Rounds;
            flushed += f / Rounds;
        }
    }
    std::filesystem::remove_all(dir);
    std::printf("page images of %d KiB, %d pages x %d rounds: ordinary %.2f ms/page, flushed %.2f ms/page, "
                "fsync cost %.2f ms/page\n",
                kb, pages, Rounds, ordinary, flushed, flushed - ordinary);
    return 0;
}
