#pragma once

#include "app/support/XvfbServer.hpp"

#include <QApplication>
#include <memory>

namespace quorvel {

// A private X server and the QApplication on it, for a test suite that needs the real X clipboard: the
// application goes first, the server after it.
class XvfbApplication {
public:
    XvfbApplication();
    ~XvfbApplication();
    XvfbApplication(const XvfbApplication&) = delete;
    XvfbApplication& operator=(const XvfbApplication&) = delete;

private:
    XvfbServer server_;
    int argc_ = 1;
    char name_[14] = "app_x11_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

} // namespace quorvel
