#pragma once

#include "core/model/AuditRetention.hpp"

#include <string>
#include <vector>

namespace quorvel::testing {

// A long history built directly: import events of about 32 kB each (an import of 3,000 keys), one a
// minute from `first`, that together take at least `size` bytes of the stored document.
inline std::vector<AuditEvent> importHistory(std::size_t size, Date first,
                                             const std::string& vaultName = "shop") {
    std::string keys;
    for (int i = 0; keys.size() < 32 * 1024; ++i)
        keys += (keys.empty() ? "KEY_" : ", KEY_") + std::to_string(i);
    std::vector<AuditEvent> events;
    for (std::size_t total = 0; total < size;) {
        events.push_back({Uuid::random(),
                          AuditEvent::EventType::importSecrets,
                          first + std::chrono::minutes(events.size()),
                          "Imported 3000 variables into " + vaultName,
                          {{"keyCount", "3000"}, {"keys", keys}, {"vaultName", vaultName}}});
        total += AuditRetention::storedSize(events.back());
    }
    return events;
}

// What the events take of the stored document.
inline std::size_t historySize(const std::vector<AuditEvent>& events) {
    std::size_t size = 0;
    for (const auto& event : events)
        size += AuditRetention::storedSize(event);
    return size;
}

} // namespace quorvel::testing
