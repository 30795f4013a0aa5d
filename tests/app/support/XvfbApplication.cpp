/*
 * Points the environment at the private server before QApplication is built, since QApplication
 * reads it at construction.
 */
#include "app/support/XvfbApplication.hpp"

namespace quorvel {

XvfbApplication::XvfbApplication() {
    server_.useForQt();
    application_ = std::make_unique<QApplication>(argc_, argv_);
}

XvfbApplication::~XvfbApplication() = default;

} // namespace quorvel
