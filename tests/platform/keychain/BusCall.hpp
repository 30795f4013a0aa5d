#pragma once

#include <gio/gio.h>
#include <string>

namespace quorvel::testing {

// A connection of its own to the bus at `busAddress`, which the caller closes and unrefs; throws what
// the bus said, after `who`.
GDBusConnection* connectToBus(const std::string& busAddress, const std::string& who);

// One method call on a connection of its own to the bus at `busAddress`, for driving a provider through its
// own interface. Returns the reply, which the caller unrefs; throws what the bus or the peer said.
GVariant* callOnBus(const std::string& busAddress, const char* destination, const char* path,
                    const char* interface, const char* method, GVariant* parameters);

} // namespace quorvel::testing
