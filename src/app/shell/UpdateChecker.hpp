#pragma once

#include "app/shell/UpdateController.hpp"

#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QWidget;

namespace quorvel {

// Checks an update feed over HTTPS and tells the user what it found; it never downloads or runs anything,
// since the package manager or whatever installed the program also updates it. The launch check speaks
// only of a newer version; the menu command always answers, up to date or the failure included.
class UpdateChecker final : public QObject, public UpdateController {
    Q_OBJECT

public:
    // Hands the feed's body, or a sentence saying why there is none, to `answer`, later, on this thread.
    using Answer = std::function<void(std::optional<QByteArray> body, QString failure)>;
    using Fetch = std::function<void(const QUrl& feed, Answer answer)>;

    // Without `fetch`, the feed is read over the network.
    UpdateChecker(QUrl feed, QString installedVersion, Fetch fetch = {}, QObject* parent = nullptr);
    ~UpdateChecker() override;

    void start() override;
    void checkForUpdates(QWidget* parent) override;

    // The latest box shown, while it is open; for tests.
    QMessageBox* notice() const { return notice_; }

private:
    void check(QPointer<QWidget> parent, bool onDemand);
    void answer(QPointer<QWidget> parent, bool onDemand, const std::optional<QByteArray>& body,
                const QString& failure);
    void tell(QWidget* parent, const QString& text);
    void fetchOverNetwork(const QUrl& feed, Answer answer);

    QUrl feed_;
    QString installedVersion_;
    Fetch fetch_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QMessageBox> notice_;
};

} // namespace quorvel
