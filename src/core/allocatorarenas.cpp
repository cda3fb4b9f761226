#include "core/allocatorarenas.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmora {

bool BoundMallocArenas(int arenas)
{
#if defined(__GLIBC__)
    // The user's own bound, read by the C library itself, stands.
    const char *chosen = std::getenv("MALLOC_ARENA_MAX");
    if (chosen && *chosen)
        return true;
    return mallopt(M_ARENA_MAX, arenas) == 1;
#else
    (void)arenas;
    return false;
#endif
}

void ReleaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace velmora
