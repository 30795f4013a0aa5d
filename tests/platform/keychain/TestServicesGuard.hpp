#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace quorvel::testing {

// Why a test that writes into the Secret Service may not run here: outside the private session bus of
// scripts/with-test-services.sh (which sets QUORVEL_TEST_BUS_ADDRESS to its address) the session bus is the
// user's own, with the real keyring on it. Nothing when the test runs on that private bus.
inline std::optional<std::string> refusalOutsideTestServices() {
    const char* marker = std::getenv("QUORVEL_TEST_BUS_ADDRESS");
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (marker != nullptr && bus != nullptr && *marker != '\0' && std::string(marker) == bus)
        return std::nullopt;
    return "This test writes into the Secret Service and runs only on the private session bus of "
           "scripts/with-test-services.sh, never on a real keyring: run it through ./test, or as "
           "scripts/with-test-services.sh ctest --test-dir BUILD-FOLDER.";
}

} // namespace quorvel::testing
