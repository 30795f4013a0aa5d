#pragma once

#include "app/model/ClipboardPort.hpp"

namespace quorvel {

// The system clipboard (never the primary selection).
class QtClipboardPort final : public ClipboardPort {
public:
    void copyPlain(const std::string& text) override;
    void copySensitive(const std::string& text) override;
    void clearPendingNow() override;
};

} // namespace quorvel
