#pragma once

#include "app/clipboard/ClipboardPort.hpp"

namespace quorvel::bench {

// A clipboard that takes nothing: the benchmarks time the window, not the desktop's clipboard.
class NoClipboard final : public ClipboardPort {
public:
    void copyPlain(const std::string&) override {}
    void copySensitive(const std::string&) override {}
    void clearPendingNow() override {}
};

} // namespace quorvel::bench
