#include "core/leftovers.h"

#include <filesystem>
#include <string_view>

#include <unistd.h>

#include "core/atomicfile.h"
#include "core/naming.h"

namespace velmora {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether `name` is a tile file name, "0037_2_3.jpg"; its page name goes to `page`.
bool isTileName(std::string_view name, std::string_view &page)
{
    constexpr std::size_t PageDigits = 4;
    if (name.size() != PageDigits + TileSuffixes[0].size())
        return false;
    for (std::size_t i = 0; i < PageDigits; ++i) {
        if (!isDigit(name[i]))
            return false;
    }
    const std::string_view suffix = name.substr(PageDigits);
    for (const std::string_view known : TileSuffixes) {
        if (suffix == known) {
            page = name.substr(0, PageDigits);
            return true;
        }
    }
    return false;
}

} // namespace

int RemoveLeftovers(const std::string &issueFolder) noexcept
{
    int removed = 0;
    try {
        const std::string folder = issueFolder.empty() ? std::string(".") : issueFolder;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            std::string_view page;
            if (!isTileName(name, page))
                continue;
            const std::string image = (it->path().parent_path() / (std::string(page) + ".jpg")).string();
            if (GetFileSize(image) <= 0)
                continue;
            if (::unlink(it->path().c_str()) == 0)
                ++removed;
        }
        removed += RemoveOrphanedTemporaryFiles(folder);
    } catch (...) {
        // Leftovers are only untidy: never let them stop a run.
    }
    return removed;
}

} // namespace velmora
