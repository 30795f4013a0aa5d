#pragma once

#include <string>
#include <sys/types.h>

namespace quorvel {

// A private X server (Xvfb) for one test program: it picks a free display number itself (-displayfd),
// listens on no TCP port, and is stopped (only the process this started) when the object goes.
class XvfbServer {
public:
    // Throws std::runtime_error when Xvfb cannot be started or gives no display within the bound.
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":<number>", for DISPLAY.
    const std::string& display() const { return display_; }
    // Points the QApplication made after this call at this server, over xcb, whatever the session offers.
    void useForQt() const;

private:
    void stop();

    pid_t pid_ = -1;
    std::string display_;
};

} // namespace quorvel
