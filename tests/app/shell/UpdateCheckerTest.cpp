/*
 * Tests the update checker against a feed answered in code, and the controller made when no feed
 * address is given. FakeFeed's fetch records each asked address and answers before returning, so
 * start() and checkForUpdates() are done when they return and notice() can be read at once. The
 * cases cover a newer version, the same or an older one, a failed fetch, an unreadable body and
 * addresses that are not HTTPS.
 */
#include "app/shell/UpdateChecker.hpp"

#include "app/shell/UpdateController.hpp"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace quorvel {
namespace {

// A feed answered in code: the tests never touch the network.
struct FakeFeed {
    // A missing body with a failure text stands for a failed fetch; a body with no failure stands
    // for a successful one.
    std::optional<QByteArray> body;
    QString failure;
    std::vector<QUrl> asked;

    // The lambda captures this, so the feed must outlive every checker given its fetch.
    UpdateChecker::Fetch fetch() {
        return [this](const QUrl& url, UpdateChecker::Answer answer) {
            asked.push_back(url);
            answer(body, failure);
        };
    }
};

const QUrl feedAddress("https://updates.quorvel.example/feed.json");

// Gives an empty string when no box is shown, so texts compare without a null check first.
QString shownText(UpdateChecker& checker) {
    return checker.notice() != nullptr ? checker.notice()->text() : QString();
}

TEST(UpdateChecker, TellsOfANewerVersionAtLaunchAndOnDemand) {
    FakeFeed feed{R"({"version": "0.2.0"})", {}, {}};
    QWidget window;
    UpdateChecker checker(feedAddress, "0.1.0", feed.fetch());

    checker.start();
    ASSERT_EQ(feed.asked, std::vector<QUrl>{feedAddress});
    EXPECT_TRUE(shownText(checker).startsWith("Quorvel 0.2.0 is available; this is version 0.1.0."));
    // With no window active, the launch's box stands alone; the user closes it.
    ASSERT_NE(checker.notice(), nullptr);
    checker.notice()->close();
    // With no event loop, deleteLater never runs; sending the deferred deletions lets the closed
    // box go, and notice() is expected to read null afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(checker.notice(), nullptr);

    checker.checkForUpdates(&window);
    ASSERT_NE(checker.notice(), nullptr);
    EXPECT_EQ(checker.notice()->parentWidget(), &window);
    EXPECT_EQ(checker.notice()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(checker.notice()->isVisible());
    EXPECT_EQ(checker.notice()->windowModality(), Qt::WindowModal); // open(), never a nested event loop
}

// Each case answers once at launch, which must stay silent, then once on demand, whose text is
// compared whole; 0.1.0 and 0.0.9 both count as not newer than 0.1.0.
TEST(UpdateChecker, AtLaunchSaysNothingUnlessThereIsANewerVersion) {
    struct Case {
        std::optional<QByteArray> body;
        QString failure;
        QString onDemand;
    };
    const Case cases[] = {
        {R"({"version": "0.1.0"})", {}, "Quorvel 0.1.0 is the newest version."},
        {R"({"version": "0.0.9"})", {}, "Quorvel 0.1.0 is the newest version."},
        {std::nullopt, "Host updates.quorvel.example not found",
         "Could not check for updates: Host updates.quorvel.example not found."},
        {"<html>", {}, "Could not check for updates: the update feed could not be read."},
    };
    QWidget window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onDemand.toStdString());
        FakeFeed feed{c.body, c.failure, {}};
        UpdateChecker checker(feedAddress, "0.1.0", feed.fetch());
        checker.start();
        EXPECT_EQ(checker.notice(), nullptr);
        checker.checkForUpdates(&window);
        EXPECT_EQ(shownText(checker), c.onDemand);
    }
}

// One feed serves both checkers, so the empty record at the end shows that neither address was
// asked for.
TEST(UpdateChecker, AFeedThatIsNotHttpsIsNeverFetched) {
    FakeFeed feed{R"({"version": "9.0"})", {}, {}};
    QWidget window;
    for (const char* address : {"http://updates.quorvel.example/feed.json", "file:///tmp/feed.json"}) {
        UpdateChecker checker(QUrl(address), "0.1.0", feed.fetch());
        checker.start();
        EXPECT_EQ(checker.notice(), nullptr);
        checker.checkForUpdates(&window);
        EXPECT_EQ(shownText(checker),
                  "Could not check for updates: the update feed is not an HTTPS address.");
    }
    EXPECT_TRUE(feed.asked.empty());
}

TEST(UpdateController, WithoutAFeedTheLaunchDoesNothingAndTheCommandSaysWhereUpdatesComeFrom) {
    // Set so the information box can be checked for the running version.
    QCoreApplication::setApplicationVersion("0.1.0");
    const std::unique_ptr<UpdateController> controller = makeUpdateController(QUrl());
    QWidget window;
    controller->start();
    EXPECT_EQ(window.findChild<QMessageBox*>(), nullptr);
    controller->checkForUpdates(&window);
    const auto* box = window.findChild<QMessageBox*>("updateInformation");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().contains("0.1.0"));
    EXPECT_TRUE(box->text().contains("no update feed"));
}

} // namespace
} // namespace quorvel
