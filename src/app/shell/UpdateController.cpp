#include "app/shell/UpdateController.hpp"

#include "app/shell/UpdateChecker.hpp"

#include <QCoreApplication>
#include <QMessageBox>

namespace quorvel {

namespace {

// A build without a feed: updates come the way the program was installed.
class PackageManagedUpdates final : public UpdateController {
public:
    void start() override {}
    void checkForUpdates(QWidget* parent) override {
        auto box = std::make_unique<QMessageBox>(
            QMessageBox::Information, QStringLiteral("Quorvel"),
            QStringLiteral("Quorvel ") + QCoreApplication::applicationVersion() +
                QStringLiteral("\n\nThis build has no update feed. It is "
                               "updated the way it was installed, for "
                               "example by the system's package manager."),
            QMessageBox::Ok, parent);
        box->setObjectName("updateInformation");
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box.release()->open();
    }
};

} // namespace

std::unique_ptr<UpdateController> makeUpdateController(QUrl feed) {
    if (!feed.isEmpty())
        return std::make_unique<UpdateChecker>(std::move(feed), QCoreApplication::applicationVersion());
    return std::make_unique<PackageManagedUpdates>();
}

} // namespace quorvel
