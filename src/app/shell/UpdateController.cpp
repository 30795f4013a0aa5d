/*
 * Chooses how updates are reported for this build and provides the shared notice box that both
 * reporters use.
 */
#include "app/shell/UpdateController.hpp"

#include "app/shell/UpdateChecker.hpp"
#include "app/widgets/ParentOwned.hpp"

#include <QCoreApplication>
#include <QMessageBox>

namespace quorvel {

namespace {

// A build without a feed: updates come the way the program was installed.
class PackageManagedUpdates final : public UpdateController {
public:
    void start() override {}
    void checkForUpdates(QWidget* parent) override {
        // Explains in a notice why no check is made; start() above does nothing, so this build is
        // silent at launch.
        openUpdateNotice(parent, QStringLiteral("Quorvel ") + QCoreApplication::applicationVersion() +
                                     QStringLiteral("\n\nThis build has no update feed. It is "
                                                    "updated the way it was installed, for "
                                                    "example by the system's package manager."));
    }
};

} // namespace

// The box has object name "updateInformation", shows plain text and frees itself once closed.
QMessageBox* openUpdateNotice(QWidget* parent, const QString& text) {
    auto* box = makeOwned<QMessageBox>(parent, QMessageBox::Information, QStringLiteral("Quorvel"), text,
                                       QMessageBox::Ok);
    box->setObjectName(QStringLiteral("updateInformation"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

std::unique_ptr<UpdateController> makeUpdateController(QUrl feed) {
    // Any non-empty feed gets a checker that compares against the application version; the checker
    // refuses a non-HTTPS feed itself.
    if (!feed.isEmpty())
        return std::make_unique<UpdateChecker>(std::move(feed), QCoreApplication::applicationVersion());
    return std::make_unique<PackageManagedUpdates>();
}

} // namespace quorvel
