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

// Gives the pages of freed blocks back to the system, in every thread's heap. The heap keeps what a large
// document left behind once it is freed (a thread's own heap keeps its whole top); a caller that knows such a
// document is gone for good calls this once.
void releaseFreedHeap();

} // namespace quorvel
