// Fetches large tile bodies at once, as a batch of tile workers would, from a server on
// loopback that makes its bodies up as it sends them, and prints the peak memory of the
// process. Not a test: the figures depend on the machine.
//
//   body_memory_bench [--bodies 15] [--mb 200] [--cap-mb 64] [--chunked]
//
// --chunked sends the bodies without announcing their length, so that the cap is only
// met when that many bytes have arrived.
// Each body is a JPEG header, filler and an end marker, so it passes the tile check and
// is saved when it fits under the cap (maxBodyBytes); past the cap the fetch is refused.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <httplib.h>
#include <turbojpeg.h>

#include "core/error.h"
#include "core/http.h"
#include "processmemory.h"

using namespace velmora;

namespace {

// A small real JPEG without its end marker: the start of every body.
std::string jpegHead()
{
    std::vector<unsigned char> pixels(64 * 64 * 3, 128);
    tjhandle compressor = tjInitCompress();
    unsigned char *output = nullptr;
    unsigned long size = 0;
    if (!compressor
        || tjCompress2(compressor, pixels.data(), 64, 0, 64, TJPF_RGB, &output, &size, TJSAMP_420, 90, 0) != 0) {
        std::fprintf(stderr, "cannot make a JPEG\n");
        std::exit(1);
    }
    std::string head(reinterpret_cast<const char *>(output), size - 2);
    tjFree(output);
    tjDestroy(compressor);
    return head;
}

} // namespace

int main(int argc, char **argv)
{
    int bodies = 15;
    long mb = 200;
    long capMb = 64;
    bool chunked = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--chunked") == 0) {
            chunked = true;
            continue;
        }
        if (i + 1 >= argc)
            break;
        if (std::strcmp(argv[i], "--bodies") == 0)
            bodies = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--mb") == 0)
            mb = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--cap-mb") == 0)
            capMb = std::atol(argv[i + 1]);
        ++i;
    }
    const std::size_t bodySize = static_cast<std::size_t>(mb) << 20;
    const std::string head = jpegHead();
    const std::string filler(64 << 10, '\x55');

    httplib::Server server;
    server.new_task_queue = [bodies] { return new httplib::ThreadPool(static_cast<size_t>(bodies) + 2); };
    // The piece of the body at `offset`: header, filler, end marker.
    const auto piece = [&](std::size_t offset, std::size_t length) -> std::string_view {
        if (offset < head.size())
            return std::string_view(head).substr(offset, length);
        if (offset + 2 >= bodySize)
            return std::string_view("\xFF\xD9", 2).substr(offset + 2 - bodySize);
        return std::string_view(filler).substr(0, std::min(length, bodySize - 2 - offset));
    };
    server.Get(R"(/t/(\d+)\.jpg)", [&](const httplib::Request &, httplib::Response &response) {
        if (chunked) {
            response.set_chunked_content_provider("image/jpeg", [&](std::size_t offset, httplib::DataSink &sink) {
                if (offset >= bodySize) {
                    sink.done();
                    return true;
                }
                const std::string_view bytes = piece(offset, filler.size());
                return sink.write(bytes.data(), bytes.size());
            });
            return;
        }
        response.set_content_provider(
            bodySize, "image/jpeg", [&](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                const std::string_view bytes = piece(offset, length);
                return sink.write(bytes.data(), bytes.size());
            });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("body_memory_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    CurlGlobal curl;
    const long rssBefore = rssNowKiB();
    std::atomic<long> peakSampled{rssBefore};
    std::atomic<bool> running{true};
    std::thread sampler([&] {
        while (running) {
            peakSampled = std::max(peakSampled.load(), rssNowKiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    std::mutex outcomeMutex;
    int saved = 0;
    std::vector<std::string> failures;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int i = 0; i < bodies; ++i) {
        workers.emplace_back([&, i] {
            TileRequest request;
            request.url = "http://127.0.0.1:" + std::to_string(port) + "/t/" + std::to_string(i) + ".jpg";
            request.file = (folder / ("0001_" + std::to_string(i) + ".jpg")).string();
            request.pause = std::chrono::milliseconds(0);
            request.limits.maxBodyBytes = static_cast<std::size_t>(capMb) << 20;
            try {
                DownloadTile(request);
                std::lock_guard lock(outcomeMutex);
                ++saved;
            } catch (const Error &error) {
                std::lock_guard lock(outcomeMutex);
                failures.push_back(error.what());
            }
            std::error_code ec;
            std::filesystem::remove(request.file, ec);
        });
    }
    for (auto &worker : workers)
        worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    running = false;
    sampler.join();
    server.stop();
    serving.join();
    std::filesystem::remove_all(folder);

    std::printf("%d bodies of %ld MiB at once (%s), cap %ld MiB: %d saved, %zu refused, %.1f s\n", bodies, mb,
                chunked ? "length not announced" : "length announced", capMb, saved, failures.size(), seconds);
    if (!failures.empty())
        std::printf("  first refusal: %s\n", failures.front().c_str());
    std::printf("  resident memory: %.1f MiB before, peak %.1f MiB (sampled %.1f MiB)\n", rssBefore / 1024.0,
                peakRssKiB() / 1024.0, peakSampled.load() / 1024.0);
    return 0;
}
