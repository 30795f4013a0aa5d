#pragma once

#include <sys/types.h>

namespace quorvel::testing {

// Forks a child that ends with this process even if the test never reaches its clean-up, with `input`
// as its standard input. Returns the child's pid in the parent and 0 in the child.
pid_t forkBoundChild(int input);

// Sends SIGTERM (and SIGCONT, for a stopped child) and waits for the child to end.
void endChild(pid_t pid);

} // namespace quorvel::testing
