/*
 * Runs one update check: check() rejects non-HTTPS feeds, hands the feed to fetch_, and answer()
 * turns the body or the failure into a sentence for tell(), which shows it in an update notice.
 * The launch check (start) stays silent unless a newer version exists, while the menu check always
 * answers. The default fetch reads the feed with a lazily created network manager, caps the body
 * at 64 KiB and times out after 15 seconds.
 */
#include "app/shell/UpdateChecker.hpp"

#include "app/logic/SoftwareVersion.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace quorvel {

namespace {

// A feed names one version; anything longer is not a feed.
constexpr qint64 maximumFeedBytes = 64 * 1024;
constexpr int transferTimeoutMilliseconds = 15000;

// Adds a full stop unless there is one already: "Could not check for updates: Host not found"
// gains a ".", a message already ending in "." is left as it is.
QString sentence(QString text) {
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

} // namespace

UpdateChecker::UpdateChecker(QUrl feed, QString installedVersion, Fetch fetch, QObject* parent)
    : QObject(parent), feed_(std::move(feed)), installedVersion_(std::move(installedVersion)),
      fetch_(std::move(fetch)) {
    // The default fetch uses this object's network manager, which fetchOverNetwork creates on
    // first use.
    if (!fetch_)
        fetch_ = [this](const QUrl& url, Answer answer) { fetchOverNetwork(url, std::move(answer)); };
}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::start() {
    check(nullptr, false);
}

void UpdateChecker::checkForUpdates(QWidget* parent) {
    check(parent, true);
}

// The parent is a QPointer because the answer comes later; a widget closed in between reads as
// null, and tell() then falls back to the active window.
void UpdateChecker::check(QPointer<QWidget> parent, bool onDemand) {
    // Only HTTPS: anyone on the way could otherwise tell the user of a release that does not exist.
    if (feed_.scheme() != QStringLiteral("https")) {
        if (onDemand)
            tell(parent,
                 QStringLiteral("Could not check for updates: the update feed is not an HTTPS address."));
        return;
    }
    fetch_(feed_, [this, parent, onDemand](std::optional<QByteArray> body, QString failure) {
        answer(parent, onDemand, body, failure);
    });
}

void UpdateChecker::answer(QPointer<QWidget> parent, bool onDemand, const std::optional<QByteArray>& body,
                           const QString& failure) {
    QString text;
    try {
        // A missing body goes through the same catch as a feed that cannot be read, so both
        // produce one "Could not check for updates" sentence.
        if (!body)
            throw std::runtime_error(failure.toStdString());
        const SoftwareVersion newest =
            newestVersionInFeed(std::string_view(body->constData(), std::size_t(body->size())));
        // An installed version that does not parse skips the comparison and is reported as older:
        // with feed 1.3.0 and installed 1.2.0 the notice offers 1.3.0; with feed 1.2.0 a launch
        // check returns silently.
        const std::optional<SoftwareVersion> installed =
            SoftwareVersion::parse(installedVersion_.toStdString());
        if (installed && newest <= *installed) {
            if (!onDemand)
                return;
            text = QStringLiteral("Quorvel %1 is the newest version.").arg(installedVersion_);
        } else {
            text = QStringLiteral(
                       "Quorvel %1 is available; this is version %2. Update it the way you installed it, "
                       "for example with your package manager.")
                       .arg(QString::fromStdString(newest.toString()), installedVersion_);
        }
    } catch (const std::exception& error) {
        // At launch a failure stays quiet: the user did not ask.
        if (!onDemand)
            return;
        text =
            sentence(QStringLiteral("Could not check for updates: ") + QString::fromStdString(error.what()));
    }
    tell(parent, text);
}

void UpdateChecker::tell(QWidget* parent, const QString& text) {
    if (parent == nullptr)
        parent = QApplication::activeWindow();
    // Only one notice is open at a time; closing the previous one deletes it, since
    // openUpdateNotice sets WA_DeleteOnClose, and the QPointer then reads null.
    if (notice_)
        notice_->close();
    notice_ = openUpdateNotice(parent, text);
}

void UpdateChecker::fetchOverNetwork(const QUrl& feed, Answer answer) {
    if (!network_) {
        network_ = std::make_unique<QNetworkAccessManager>();
        // Never from HTTPS down to HTTP.
        network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    QNetworkRequest request(feed);
    request.setTransferTimeout(transferTimeoutMilliseconds);
    QNetworkReply* reply = network_->get(request);
    // As soon as more than maximumFeedBytes arrive, the reply is marked and aborted, so finished
    // reports the size instead of the abort's error.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maximumFeedBytes) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, answer = std::move(answer)] {
        // deleteLater because the reply is still emitting the signal being handled here.
        reply->deleteLater();
        if (reply->property("tooLarge").toBool()) {
            answer(std::nullopt, QStringLiteral("the update feed is too large"));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            answer(std::nullopt, reply->errorString());
            return;
        }
        // Reading is capped at maximumFeedBytes as well, since the progress check only fires while
        // data is still arriving.
        answer(reply->read(maximumFeedBytes), QString());
    });
}

} // namespace quorvel
