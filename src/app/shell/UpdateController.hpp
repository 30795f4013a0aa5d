#pragma once

#include <QUrl>
#include <memory>

class QWidget;

namespace quorvel {

// Tells the user about a newer version; it never downloads or runs anything.
class UpdateController {
public:
    virtual ~UpdateController() = default;
    // Once, at launch.
    virtual void start() = 0;
    // On the menu command; never throws.
    virtual void checkForUpdates(QWidget* parent) = 0;
};

// `feed` comes from a build option; empty means this build has no update feed.
std::unique_ptr<UpdateController> makeUpdateController(QUrl feed);

} // namespace quorvel
