#pragma once

#include <QUrl>
#include <memory>

class QMessageBox;
class QString;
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

// Opens the plain-text information box that answers about updates ("updateInformation"), window-modal on
// `parent` when there is one; it deletes itself once closed.
QMessageBox* openUpdateNotice(QWidget* parent, const QString& text);

} // namespace quorvel
