#pragma once

namespace velmora {

// How many malloc arenas the process may have: the main one alone. (With two, a whole
// run of 60 pages still peaked 10 MiB higher, for no time saved.)
inline constexpr int MallocArenas = 1;

// Bounds the C library's malloc arenas for the rest of the process, unless the user
// chose a bound in MALLOC_ARENA_MAX. To be called at start, before any other thread runs.
//
// Every tile is fetched by a thread of its own, and a batch keeps a thousand of them
// alive at once. The GNU C library gives a thread that allocates a new arena of its
// own, up to eight per core, and keeps an arena's memory after its threads have ended,
// so the peak memory of a run grew with the run. Bounded, the threads share the arena:
// they mostly wait for the site and their pauses, so they seldom contend for it.
// Returns whether the bound is in force (false elsewhere than the GNU C library).
bool BoundMallocArenas(int arenas = MallocArenas);

// Hands the memory freed inside the arenas back to the system. For the end of a batch of
// tile workers: what their thousand threads allocated is free then, yet stays resident
// until something is allocated over it, and the page workers that follow would add
// their peak on top.
void ReleaseFreedMemory();

} // namespace velmora
