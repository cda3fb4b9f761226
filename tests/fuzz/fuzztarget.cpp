// The libFuzzer entry of one fuzz target; VELMORA_FUZZ_CHECK names its property check.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzzchecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    velmora::fuzz::VELMORA_FUZZ_CHECK(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
