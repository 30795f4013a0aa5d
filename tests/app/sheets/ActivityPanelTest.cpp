/*
 * Tests the activity panel that the main window installs in its inspector. Before any event the
 * panel shows a "no activity" label and builds neither section title. Audit events are listed
 * newest first with one icon per event type, and approvals appear only after the refresh button
 * makes the model read the grant file again. The fixture helpers collect, in findChildren order,
 * the text or the "symbol" property of every child with a given object name, so each expectation
 * compares a whole ordered list. A second test tracks row widgets with QPointer to show that rows
 * are rebuilt only when grants or events change, and a third builds a standalone panel to check
 * row limits and eliding.
 */
#include "SheetsFixture.hpp"
#include "app/logic/ActivityTexts.hpp"
#include "app/logic/DateText.hpp"
#include "app/widgets/ElidedLabel.hpp"
#include "app/window/ActivityPanelWidget.hpp"
#include "core/storage/FileAuthorizationGrantStore.hpp"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <unicode/timezone.h>

namespace quorvel::testing {
namespace {

class ActivityPanel : public SheetsFixture {
protected:
    // Reads text() rather than shownText(), so the list holds the full text given to each label
    // whatever the panel's width elides.
    std::vector<std::string> texts(QWidget* panel, const char* name) {
        std::vector<std::string> found;
        for (auto* label : panel->findChildren<ElidedLabel*>(QString::fromLatin1(name)))
            found.push_back(label->text().toStdString());
        return found;
    }
    // A matching widget without a "symbol" property gives an empty string, because an invalid
    // QVariant converts to an empty QString.
    std::vector<std::string> symbols(QWidget* panel, const char* name) {
        std::vector<std::string> found;
        for (auto* icon : panel->findChildren<QWidget*>(QString::fromLatin1(name)))
            found.push_back(icon->property("symbol").toString().toStdString());
        return found;
    }
};

TEST_F(ActivityPanel, ShowsValidGrantsAndTheNewestEventsAfterOperations) {
    // The one the window installed at the top of its inspector.
    auto* panel = shownWindow().findChild<ActivityPanelWidget*>("activityPanel");
    ASSERT_NE(panel, nullptr);
    // Compared with an empty vector, so any summary row at all fails the test.
    EXPECT_EQ(texts(panel, "eventSummary"), std::vector<std::string>{});
    EXPECT_NE(panel->findChild<QWidget*>("noActivityLabel"), nullptr);
    // A null result means the approvals and history titles are not created at all, rather than
    // created and hidden.
    EXPECT_EQ(panel->findChild<QWidget*>("approvalsTitle"), nullptr);
    EXPECT_EQ(panel->findChild<QWidget*>("historyTitle"), nullptr);
    auto* refresh = panel->findChild<QToolButton*>("refreshApprovalsButton");
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->toolTip().toStdString(), "Refresh approvals");

    // A second apart, so that "newest" names one event.
    await(model->createNewProject("shop", home.string()));
    now += std::chrono::seconds(1);
    await(model->setVariable("API_KEY", "fake-value", "project"));
    now += std::chrono::seconds(1);
    // The variable set just before is the vault's only variable, so front() is the one named
    // API_KEY.
    await(model->deleteVariable(model->selectedVault()->variables.front().id, "API_KEY"));
    // History follows the state in the window's next render pass: newest first, with its icon per type.
    ASSERT_TRUE(
        spinUntil([&] { return texts(panel, "eventSummary").size() == model->state().auditEvents.size(); }));
    EXPECT_EQ(panel->findChild<QWidget*>("noActivityLabel"), nullptr);
    EXPECT_NE(panel->findChild<QWidget*>("historyTitle"), nullptr);
    const auto summaries = texts(panel, "eventSummary");
    ASSERT_EQ(summaries.size(), model->state().auditEvents.size());
    std::vector<std::string> expected;
    // The expected icons come from the same historyOrder and auditSymbol used for display, so this
    // checks that the panel applies that order and mapping, not a sort of its own.
    for (const auto& event : historyOrder(model->state().auditEvents))
        expected.emplace_back(auditSymbol(event.type));
    EXPECT_EQ(symbols(panel, "eventIcon"), expected);
    // The newest event is the deletion, so the first icon must be its symbol.
    EXPECT_EQ(expected.front(), "key.slash");
    // No summary may contain the value that was set.
    for (const auto& summary : summaries)
        EXPECT_EQ(summary.find("fake-value"), std::string::npos);

    // Grants are read again only on refresh: a read grant and a scoped one for a bot.
    FileAuthorizationGrantStore grants(grantsPath);
    grants.approve(ApprovalCapability::readSecrets, 600, now);
    ApprovalSubject scoped(ApprovalCapability::writeSecrets, std::nullopt,
                           std::vector<std::string>{"API_KEY"}, ApprovalDestination::file("/w/app.env"),
                           std::string("deploy-bot"), std::string("set"));
    grants.approve(ApprovalRequest{scoped, 600}, now);
    // Proof that approving alone does not reach the panel.
    EXPECT_EQ(panel->findChild<QWidget*>("approvalsTitle"), nullptr);
    QTest::mouseClick(refresh, Qt::LeftButton);
    // Two waits: first for the model to have read both grants again, then for the panel to have
    // rendered them.
    ASSERT_TRUE(spinUntil([&] { return model->activeApprovals().size() == 2; }));
    ASSERT_TRUE(spinUntil([&] { return panel->findChild<QWidget*>("approvalsTitle") != nullptr; }));
    EXPECT_EQ(texts(panel, "grantTitle"),
              (std::vector<std::string>{"Read approval", "Write for deploy-bot"}));
    EXPECT_EQ(symbols(panel, "grantIcon"), (std::vector<std::string>{"lock.open", "scope"}));
    // A single detail, because only the scoped grant has one; its keys, destination path and
    // operation are joined by middle dots.
    EXPECT_EQ(texts(panel, "grantDetail"),
              (std::vector<std::string>{"API_KEY \u00B7 /w/app.env \u00B7 set"}));
    EXPECT_EQ(texts(panel, "grantExpiry").size(), 2u);
    // rfind with position 0 can only match at the start, so this is a starts-with check.
    EXPECT_EQ(texts(panel, "grantExpiry").front().rfind("Expires ", 0), 0u);
}

// The window hands the panel its inputs on every render pass; the rows are made again only for new ones.
TEST_F(ActivityPanel, RebuildsItsRowsOnlyWhenGrantsOrEventsChange) {
    auto* panel = shownWindow().findChild<ActivityPanelWidget*>("activityPanel");
    ASSERT_NE(panel, nullptr);
    await(model->createNewProject("shop", home.string()));
    await(model->setVariable("FIRST", "fake-value", "project"));
    // Waits for a first event row, then settles so that no render pass is still pending when the
    // rows are recorded.
    ASSERT_TRUE(spinUntil([&] { return panel->findChild<QWidget*>("eventRow") != nullptr; }));
    settle();
    // QPointer turns null once its widget is deleted, so the snapshots show whether a row was kept
    // or rebuilt.
    const auto rows = [&] {
        std::vector<QPointer<QWidget>> found;
        for (QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("eventRow")))
            found.emplace_back(row);
        return found;
    };
    const std::vector<QPointer<QWidget>> before = rows();
    // True only if every recorded row still exists and is visible, and the panel holds exactly
    // those widgets in the same order.
    const auto untouched = [&] {
        return std::all_of(before.begin(), before.end(),
                           [](const QPointer<QWidget>& row) { return !row.isNull() && row->isVisible(); }) &&
               rows() == before;
    };

    // Unrelated passes: a keystroke in the vault search, and a pass of its own.
    auto* search = shownWindow().findChild<QLineEdit*>("vaultSearchField");
    ASSERT_NE(search, nullptr);
    search->setFocus();
    // Typing in the search field causes render passes whose grant and event inputs are unchanged.
    QTest::keyClicks(search, "sh");
    settle();
    // One more pass with identical inputs.
    shownWindow().scheduleRender();
    settle();
    EXPECT_TRUE(untouched());

    // A new event.
    await(model->setVariable("API_KEY", "fake-value", "project"));
    // The new event adds exactly one row.
    ASSERT_TRUE(spinUntil([&] { return rows().size() == before.size() + 1; }));
    settle();
    // Every earlier row is gone, so the list is rebuilt as a whole rather than extended with one
    // row.
    EXPECT_TRUE(
        std::all_of(before.begin(), before.end(), [](const QPointer<QWidget>& row) { return row.isNull(); }));

    // New grants.
    const std::vector<QPointer<QWidget>> afterEvent = rows();
    FileAuthorizationGrantStore(grantsPath).approve(ApprovalCapability::readSecrets, 600, now);
    QTest::mouseClick(panel->findChild<QToolButton*>("refreshApprovalsButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return model->activeApprovals().size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return panel->findChild<QWidget*>("grantRow") != nullptr; }));
    settle();
    // A grant change rebuilds the event rows too.
    EXPECT_TRUE(std::all_of(afterEvent.begin(), afterEvent.end(),
                            [](const QPointer<QWidget>& row) { return row.isNull(); }));
}

TEST_F(ActivityPanel, LimitsRowsAndTruncatesLongTexts) {
    // Its own DateText with en_US and UTC fixes the date format regardless of the machine's locale
    // and time zone.
    auto dates = std::make_shared<const DateText>(
        icu::Locale("en_US"), std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("UTC")));
    // Built outside the window and fed inputs directly, so no model or render pass is involved.
    ActivityPanelWidget panel(dates, &shownWindow());
    panel.setFixedWidth(360);
    std::vector<AuthorizationGrant> grants;
    // Six grants, each expiring one minute later than the one before.
    for (int i = 0; i < 6; ++i)
        grants.emplace_back(ApprovalCapability::readSecrets, makeUtcDate(2026, 1, 1),
                            makeUtcDate(2026, 1, 2, 9, i));
    std::vector<AuditEvent> events;
    // Event i happens at hour i, so event 19 is the newest; each summary holds markup plus 300
    // characters to force eliding.
    for (int i = 0; i < 20; ++i)
        events.push_back({Uuid::random(),
                          AuditEvent::EventType::scan,
                          makeUtcDate(2026, 1, 1, i),
                          "Scanned <b>" + std::to_string(i) + "</b> " + std::string(300, 'x'),
                          {}});
    panel.setInputs({grants, events});
    panel.show();
    // Lets the shown panel lay out before any label is read.
    QCoreApplication::processEvents();
    // Only four of the six grants get rows.
    EXPECT_EQ(texts(&panel, "grantTitle").size(), 4u);
    const auto summaries = texts(&panel, "eventSummary");
    // Only eight of the twenty events get rows.
    ASSERT_EQ(summaries.size(), 8u);
    // The newest event comes first, and the "<b>" markup is kept in the text literally.
    EXPECT_EQ(summaries.front().substr(0, 14), "Scanned <b>19<");
    auto* first = panel.findChildren<ElidedLabel*>("eventSummary").front();
    // Even at 360 pixels wide, the long summary is cut to at most two lines and ends in an
    // ellipsis.
    EXPECT_LE(first->shownText().count('\n'), 1) << "two lines at most";
    EXPECT_TRUE(first->shownText().endsWith(QChar(0x2026)));
    // The date label shows event 19's time formatted by the same DateText the panel was given.
    EXPECT_EQ(texts(&panel, "eventDate").front(), dates->eventDate(makeUtcDate(2026, 1, 1, 19)));
}

} // namespace
} // namespace quorvel::testing
