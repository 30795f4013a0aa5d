#pragma once

namespace quorvel {

// The C library reads its allocator settings only when a process starts. On machines where a fresh small
// page is costly (many virtual machines take tens of microseconds for each), importing a large .env file
// spends most of its time on first touches of the heap; backed by large pages, it spends almost none.
//
// Call first thing in main. When this process was not started with large-page heap settings, it starts the
// same program again in its place with them (the file `/proc/self/exe` resolves to, with the same arguments,
// argv[0] included, and environment). In the restarted process it gives back the environment as it was, so
// children inherit nothing of it. Where the restart cannot happen, the process simply carries on with the
// allocator's defaults.
void restartWithLargePageHeap(char** argv);

} // namespace quorvel
