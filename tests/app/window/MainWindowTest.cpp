/*
 * Drives the main window end to end on the WindowFixture harness: seed() writes vaults into the
 * store, open() builds the window, and test doubles stand in for the authentication prompt, the
 * delays, the clipboard, the file dialogs and the settings. Each test acts through widgets found
 * by object name or through the window's state and the model, then checks widgets, state and model
 * together. Rendering runs in queued passes, so an action is mostly followed by settle(), and
 * spinUntil waits where a result only lands on a later turn of the event loop. The tests cover the
 * lock gate and the single launch retry, value masking, filtering and selection rules, the vault
 * list, the all-variable search, the confirm dialogs, the activation reload guards, the importer
 * and layout at several sizes.
 */
#include "app/support/LayoutChecks.hpp"
#include "app/support/Screenshots.hpp"
#include "app/widgets/CompactButton.hpp"
#include "app/window/OpaqueBlurEffect.hpp"
#include "app/window/RenameVaultDialog.hpp"
#include "app/window/VariableTable.hpp"
#include "app/window/VariableTableModel.hpp"
#include "app/window/VaultConfirmations.hpp"
#include "app/window/VaultListModel.hpp"
#include "app/window/WindowTestSupport.hpp"
#include "core/auth/DeviceAuthError.hpp"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

// The copied marker must still be set 1 ms before this time and be gone at it.
constexpr std::chrono::milliseconds copiedMarkerDuration = 1200ms;
// Before the one retry of a launch unlock that failed without a message.
constexpr std::chrono::milliseconds retryPause = 250ms;

// The values the seeded vaults hold; no visible text may contain any of them.
const std::vector<std::string> seededValues = {"alpha-secret-1", "alpha-secret-2", "beta-secret-1"};

void expectNoValueAnywhere(QWidget& root) {
    // Each text visibleTexts gives for root is searched for each value as a substring, and a hit
    // fails the test, naming the text.
    for (const QString& text : visibleTexts(root))
        for (const std::string& value : seededValues)
            EXPECT_FALSE(text.contains(QString::fromStdString(value)))
                << "a value shows in: " << text.toStdString();
}

// The largest difference in grey between a pixel on an edge of `area` and the pixel `depth` in from it: a
// blur that takes the outside for transparent leaves streaks there, lighter or darker than the content.
int edgeStreak(const QImage& image, const QRect& area, int depth) {
    // Grey levels run from 0 to 255; an edge pixel at 200 with its inward pixel at 170 gives 30.
    int worst = 0;
    const auto compare = [&](QPoint edge, QPoint inside) {
        worst = std::max(worst, std::abs(qGray(image.pixel(edge)) - qGray(image.pixel(inside))));
    };
    // The top and bottom rows are compared downward and upward; the corner pixels are checked by
    // both loops.
    for (int x = area.left(); x <= area.right(); ++x) {
        compare({x, area.top()}, {x, area.top() + depth});
        compare({x, area.bottom()}, {x, area.bottom() - depth});
    }
    // With area.left() at 10 and depth 4, the pixel at x 10 is compared with the one at x 14.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        compare({area.left(), y}, {area.left() + depth, y});
        compare({area.right(), y}, {area.right() - depth, y});
    }
    return worst;
}

// Test helpers over the fixture for the variable table and for menus.
class MainWindowTest : public WindowFixture {
protected:
    QTableView* table() const { return find<QTableView>("variableTable"); }
    // Reads the display text of a row as the view holds it, so row numbers follow the current
    // filter.
    QString cell(int row, int column) const { return table()->model()->index(row, column).data().toString(); }
    void clickCell(int row, int column) {
        const QRect rect = table()->visualRect(table()->model()->index(row, column));
        // The click lands on the centre of the cell's visual rect, so the row and column must be
        // on screen.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rect.center());
        // Settling lets the click's render pass and its state changes run before the test reads
        // them.
        settle();
    }
    void trigger(QMenu& menu, const char* action) {
        // Every action with the matching object name is triggered; if none matches, nothing
        // happens and the later checks fail.
        for (QAction* candidate : menu.actions())
            if (candidate->objectName() == QLatin1String(action))
                candidate->trigger();
        settle();
    }
};

TEST_F(MainWindowTest, TheLockGateHoldsTheWholeSplitViewUntilTheFirstUnlock) {
    seed();
    // Held prompts stay pending, so the window stays in its unlocking state long enough to be
    // inspected.
    prompt->holdPrompts();
    open();
    // The window enters isUnlocking on its own at open, without a call from the test.
    ASSERT_TRUE(spinUntil([&] { return window->windowState().isUnlocking; }));
    prompt->waitForPrompts(1);
    settle();

    auto* split = find<QSplitter>("splitView");
    EXPECT_FALSE(split->isEnabled());
    auto* blur = qobject_cast<OpaqueBlurEffect*>(split->graphicsEffect());
    ASSERT_NE(blur, nullptr);
    // While locked the split view carries the opaque blur effect at radius 10.
    EXPECT_EQ(blur->blurRadius(), 10);
    auto* gate = find<QWidget>("unlockGate");
    EXPECT_TRUE(gate->isVisible());
    auto* gateButton = find<QPushButton>("unlockGateButton");
    EXPECT_EQ(gateButton->text(), "Waiting for Authentication");
    EXPECT_FALSE(gateButton->isEnabled());
    // The status line lies outside the disabled split view.
    EXPECT_EQ(find<QLabel>("statusLabel")->text(), "Ready");
    expectNoValueAnywhere(*window);
    saveWindowScreenshots(*window, "main-window-locked");

    // A second request while one runs starts nothing.
    window->unlockFromLaunch();
    settle();
    EXPECT_EQ(prompt->prompts().size(), 1u);

    // Releasing the held prompt lets the launch unlock finish.
    prompt->release();
    ASSERT_TRUE(waitUntilUnlocked());
    EXPECT_TRUE(split->isEnabled());
    // Unlocking removes the blur effect outright rather than only setting its radius to zero.
    EXPECT_EQ(split->graphicsEffect(), nullptr);
    EXPECT_FALSE(gate->isVisible());
    auto* lock = find<QPushButton>("lockButton");
    EXPECT_EQ(lock->text(), "Lock");
    EXPECT_EQ(lock->property("symbol").toString(), "lock.open.fill");
    EXPECT_FALSE(lock->isEnabled());
    EXPECT_EQ(find<QLabel>("statusLabel")->text(), "Unlocked with device authentication");
    // Unlocked, the values are in the model's state, but every view still shows them masked only.
    ASSERT_NE(variableNamed(model->selectedVault(), "API_KEY"), nullptr);
    EXPECT_EQ(variableNamed(model->selectedVault(), "API_KEY")->value, "alpha-secret-1");
    expectNoValueAnywhere(*window);

    // The window never locks again, whatever comes later.
    window->onApplicationStateChanged(Qt::ApplicationInactive);
    window->onApplicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_FALSE(gate->isVisible());
}

TEST_F(MainWindowTest, TheBlurredSplitViewKeepsItsShadeUpToEveryEdge) {
    seed();
    prompt->holdPrompts();
    open();
    prompt->waitForPrompts(1);
    settle();
    auto* split = find<QSplitter>("splitView");
    // Both appearances are forced in turn, because the shade at the edges depends on the palette
    // behind the blur.
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const ScopedAppearance forced(appearance);
        settle();
        const QImage image = window->grab().toImage();
        // The split view's rect is mapped into the window's coordinates, since the grabbed image
        // covers the whole window.
        const QRect area(split->mapTo(window.get(), QPoint(0, 0)), split->size());
        // Blurred content changes by a few levels over four pixels at most; Qt's own blur leaves streaks
        // dozens of levels off along the edges.
        EXPECT_LE(edgeStreak(image, area, 4), 8);
    }
}

TEST_F(MainWindowTest, EveryScrollBarTakesTheColoursOfAnAppearanceChange) {
    seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    // The all-variable search shows its own result list beside the vault list.
    model->requestSearchFocus(SearchFocusField::allVariableSearch);
    settle();
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const ScopedAppearance forced(appearance);
        settle();
        const auto colour = [](const QPalette& palette, QPalette::ColorRole role) {
            return palette.color(role).name(QColor::HexArgb).toStdString();
        };
        // The reference is the application palette after the change, read inside the scoped
        // appearance.
        const QPalette now = QApplication::palette();
        // Every scroll bar in the window is checked, shown or not.
        for (const QScrollBar* bar : window->findChildren<QScrollBar*>()) {
            // The bar sits in its scroll area's container.
            SCOPED_TRACE(bar->parentWidget()->parentWidget()->objectName().toStdString());
            // Only the Button and Window roles are compared with the application palette.
            for (const QPalette::ColorRole role : {QPalette::Button, QPalette::Window})
                EXPECT_EQ(colour(bar->palette(), role), colour(now, role));
        }
    }
}

TEST_F(MainWindowTest, ARefusedUnlockShowsTheAlertAndLeavesTheGateReadyForAnotherTry) {
    seed();
    // The prompt fails with a cancel error that carries its own message.
    prompt->refuseWith(std::make_exception_ptr(DeviceAuthError(DeviceAuthError::Code::userCancel)));
    open();
    // The alert can show before the unlock's answer reaches the gate.
    ASSERT_TRUE(
        spinUntil([&] { return window->errorAlert() != nullptr && !window->windowState().isUnlocking; }));
    settle();
    EXPECT_EQ(window->errorAlert()->text(), "Authentication was cancelled.");
    EXPECT_EQ(window->errorAlert()->windowTitle(), "Quorvel");
    // The alert shows its text as plain text.
    EXPECT_EQ(window->errorAlert()->textFormat(), Qt::PlainText);
    // A failure with a message is not retried.
    EXPECT_EQ(prompt->prompts().size(), 1u);
    EXPECT_FALSE(window->windowState().isUnlocking);
    EXPECT_FALSE(window->windowState().isUnlocked);
    auto* gateButton = find<QPushButton>("unlockGateButton");
    // The gate renders in a queued pass, which a sanitizer build may not have run yet.
    EXPECT_TRUE(spinUntil([&] { return gateButton->text() == "Unlock Secure Vault"; }));
    EXPECT_EQ(gateButton->text(), "Unlock Secure Vault");
    EXPECT_TRUE(gateButton->isEnabled());

    // Pressing Ok dismisses the model's error, and the window then drops its alert.
    window->errorAlert()->button(QMessageBox::Ok)->click();
    settle();
    EXPECT_FALSE(model->errorMessage().has_value());
    EXPECT_EQ(window->errorAlert(), nullptr);

    // The next prompt approves, and the gate button starts a new unlock.
    prompt->approve();
    gateButton->click();
    ASSERT_TRUE(waitUntilUnlocked());
    EXPECT_FALSE(find<QWidget>("unlockGate")->isVisible());
}

// The alert closed in the turn between the model's failure and the window hearing of it, as a key already
// waiting would close it: the failure had its message, so it is not taken for a silent one and retried.
TEST_F(MainWindowTest, AFailedUnlockWhoseAlertClosesAtOnceIsNotTriedAgain) {
    seed();
    prompt->holdPrompts();
    open();
    // Waiting for the held prompt makes sure the unlock is under way before the handler is
    // connected.
    ASSERT_TRUE(spinUntil([&] { return prompt->held() == 1; }));
    // The handler dismisses each error as it is set, inside the signal, before the window handles
    // the failure.
    const QMetaObject::Connection closing =
        QObject::connect(model.get(), &AppModel::errorMessageChanged, model.get(), [&] {
            if (model->errorMessage())
                model->dismissError();
        });
    // The held prompt is marked to fail as cancelled and then released.
    prompt->cancel();
    prompt->release();
    ASSERT_TRUE(spinUntil([&] {
        return prompt->prompts().size() == 1 && !window->windowState().isUnlocking;
    })) << "the gate waits for a retry";
    // Disconnecting leaves later errors to the normal flow.
    QObject::disconnect(closing);
    // A retry, if one had been scheduled, would start once this pause has passed.
    delays->pass(retryPause);
    settle();
    EXPECT_EQ(prompt->prompts().size(), 1u);
    EXPECT_FALSE(window->windowState().isUnlocked);
    EXPECT_TRUE(find<QPushButton>("unlockGateButton")->isEnabled());
}

TEST_F(MainWindowTest, ALaunchUnlockThatFailsSilentlyIsTriedOnceMoreWhileTheGateWaits) {
    seed();
    // The first build finds no service, as when the keyring is not there yet at launch; the model builds
    // it inside the retry's pause. The second build starts only once the first has ended: the window waits
    // for the first load, and a second one finishing before it would let the window find a service at once.
    AppModel::Dependencies deps = dependencies();
    // The real factory is kept, so the wrapper can hand it on from the second build.
    auto makeService = deps.makeService;
    // The counter is shared, so it stays readable after deps is moved into open.
    auto builds = std::make_shared<int>(0);
    deps.makeService = [makeService, builds]() -> std::shared_ptr<VaultService> {
        // The first build gives nullptr and every later build gives a real service: builds 1 gives
        // none, builds 2 calls makeService.
        return ++*builds > 1 ? makeService() : nullptr;
    };
    prompt->holdPrompts();
    open(std::move(deps));
    std::vector<bool> unlockingWhileLocked;
    // On each render while locked, whether the window was still unlocking is recorded; a false
    // entry would mean the gate offered its button.
    QObject::connect(window.get(), &MainWindow::rendered, window.get(), [&] {
        if (!window->windowState().isUnlocked)
            unlockingWhileLocked.push_back(window->windowState().isUnlocking);
    });

    settle();
    // Opening builds once and finds no service.
    EXPECT_EQ(*builds, 1);
    // A second load builds the real service while the retry's pause is still running.
    model->load();
    settle();
    EXPECT_EQ(*builds, 2);
    EXPECT_TRUE(prompt->prompts().empty()) << "the retry waits for its pause";
    // Only after the pause has passed does the retry show its prompt.
    delays->pass(retryPause);
    // The retry runs on the event loop: spin, never block, until its prompt waits.
    ASSERT_TRUE(spinUntil([&] { return prompt->prompts().size() == 1; }));
    settle();
    EXPECT_TRUE(window->windowState().isUnlocking);
    EXPECT_EQ(find<QPushButton>("unlockGateButton")->text(), "Waiting for Authentication");
    EXPECT_EQ(window->errorAlert(), nullptr) << "the first failure is silent";
    prompt->release();
    ASSERT_TRUE(waitUntilUnlocked());
    EXPECT_EQ(prompt->prompts().size(), 1u);
    EXPECT_FALSE(window->windowState().isUnlocking);
    // The gate never offered its button between the two tries.
    EXPECT_EQ(std::count(unlockingWhileLocked.begin(), unlockingWhileLocked.end(), false), 0);
}

TEST_F(MainWindowTest, ALaunchUnlockIsRetriedOnlyOnceAndThenWaitsForTheGate) {
    seed();
    AppModel::Dependencies deps = dependencies();
    auto makeService = deps.makeService;
    auto ready = std::make_shared<bool>(false);
    // Until ready is set, every build gives no service, so both the launch unlock and its retry
    // fail without a message.
    deps.makeService = [makeService, ready]() -> std::shared_ptr<VaultService> {
        return *ready ? makeService() : nullptr;
    };
    open(std::move(deps));
    // The pause before the one retry keeps the gate waiting.
    delays->pass(retryPause - 1ms);
    settle();
    EXPECT_TRUE(window->windowState().isUnlocking);
    // The last ms starts the retry, which fails silently like the first try.
    delays->pass(1ms);
    ASSERT_TRUE(spinUntil([&] { return !window->windowState().isUnlocking; }));
    EXPECT_FALSE(window->windowState().isUnlocked);
    EXPECT_EQ(window->errorAlert(), nullptr);

    // A service that comes later starts no third try by itself.
    *ready = true;
    model->load();
    settle();
    delays->pass(10s);
    settle();
    EXPECT_TRUE(prompt->prompts().empty());
    EXPECT_FALSE(window->windowState().isUnlocked);
    auto* gateButton = find<QPushButton>("unlockGateButton");
    // The gate then offers its button, and only a click starts the next unlock.
    EXPECT_TRUE(spinUntil([&] { return gateButton->isEnabled(); }));
    EXPECT_EQ(gateButton->text(), "Unlock Secure Vault");

    gateButton->click();
    ASSERT_TRUE(waitUntilUnlocked());
    EXPECT_EQ(prompt->prompts().size(), 1u);
}

TEST_F(MainWindowTest, AFinishedScanTicksEveryFoundVariableOnlyWhileTheUploadSheetIsOpen) {
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    // Builds a found variable under the given key, with a new id and the current date.
    const auto found = [](std::string key) {
        return EnvVariable{Uuid::random(), std::move(key), "found-value", "project", currentDate()};
    };
    // A path may hold "::" itself: the ids are whole texts, never split.
    const std::vector<DetectedDotenvFile> files = {
        DetectedDotenvFile(".env", "/home/dev/a::b/.env", std::nullopt, {found("ONE"), found("TWO")}),
        DetectedDotenvFile(".env.local", "/home/dev/c/.env.local", std::nullopt, {found("THREE")}),
        DetectedDotenvFile(".env.empty", "/home/dev/c/.env.empty", std::nullopt, {})};

    // With no upload sheet open, a finished scan ticks nothing.
    window->handleDotenvScanState(scanstate::Completed{files});
    EXPECT_TRUE(window->windowState().sheets.selectedUploadVariableIDs.empty()) << "no upload sheet";

    window->windowState().sheets.showExistingProjectUpload = true;
    // A scan that is only running ticks nothing, even with the sheet open.
    window->handleDotenvScanState(scanstate::Scanning{});
    EXPECT_TRUE(window->windowState().sheets.selectedUploadVariableIDs.empty());
    window->handleDotenvScanState(scanstate::Completed{files});
    // Each id is the file's path, then "::", then the variable id; the file with no variables adds
    // none, and the "::" inside the first path stays in place.
    EXPECT_EQ(window->windowState().sheets.selectedUploadVariableIDs,
              (std::set<std::string>{"/home/dev/a::b/.env::" + files[0].variables[0].id.toString(),
                                     "/home/dev/a::b/.env::" + files[0].variables[1].id.toString(),
                                     "/home/dev/c/.env.local::" + files[1].variables[0].id.toString()}));
}

TEST_F(MainWindowTest, TheTableShowsMaskedRowsFiltersByKeyOrScopeAndCopiesAValueWithOneClick) {
    // The rows are written at the harness's time, which stays: "now".
    const Seeded ids = seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    ASSERT_EQ(table()->model()->rowCount(), 2);
    EXPECT_EQ(cell(0, 0), "API_KEY");
    // The value cell and its tooltip show the same masked text, so hovering never shows the value.
    EXPECT_EQ(cell(0, 1), QString(14, QChar(0x2022)));
    EXPECT_EQ(cell(0, 2), "project");
    EXPECT_EQ(cell(0, 3), "now");
    EXPECT_EQ(table()->model()->index(0, 1).data(Qt::ToolTipRole).toString(), QString(14, QChar(0x2022)));
    EXPECT_EQ(find<QLabel>("variableCountLabel")->text(), "2 variables");
    EXPECT_EQ(find<QLabel>("vaultTitleLabel")->text(), "alpha");
    EXPECT_EQ(window->windowTitle(), "alpha");

    // The filter is trimmed, so " DB " matches DB_URL.
    typeKeys("variableFilterField", " DB ");
    ASSERT_EQ(table()->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "DB_URL");
    // The label keeps the plural form for one row.
    EXPECT_EQ(find<QLabel>("variableCountLabel")->text(), "1 variables");
    typeKeys("variableFilterField", "secret");
    // "secret" is in both values but no key or scope, so nothing matches.
    EXPECT_EQ(table()->model()->rowCount(), 0) << "values are never searched";
    // A filter of blanks alone counts as empty and shows every row.
    typeKeys("variableFilterField", "   ");
    EXPECT_EQ(table()->model()->rowCount(), 2);

    // A click in the value column of row 1 both selects DB_URL and copies its value.
    clickCell(1, VariableTableModel::valueColumn);
    EXPECT_EQ(model->selectedVariableID(), ids.alphaSecond);
    ASSERT_FALSE(clipboard->copies.empty());
    // The copy carries the plain value, which the clipboard double records.
    EXPECT_EQ(clipboard->copies.back(), (RecordingClipboard::Copy{"alpha-secret-2", true}));
    EXPECT_EQ(model->status(), "Copied DB_URL to clipboard");
    EXPECT_EQ(window->windowState().hover.copiedVariableValueID, ids.alphaSecond);
    // The edit value follows the selected variable.
    EXPECT_EQ(window->windowState().composer.editValue, "alpha-secret-2");
    // The delays advance the window's timers; the marker clears exactly at copiedMarkerDuration.
    delays->pass(copiedMarkerDuration - 1ms);
    EXPECT_EQ(window->windowState().hover.copiedVariableValueID, ids.alphaSecond);
    delays->pass(1ms);
    EXPECT_FALSE(window->windowState().hover.copiedVariableValueID);

    // A click elsewhere in a row selects it and copies nothing.
    const std::size_t copies = clipboard->copies.size();
    clickCell(0, VariableTableModel::keyColumn);
    EXPECT_EQ(model->selectedVariableID(), ids.alphaFirst);
    EXPECT_EQ(clipboard->copies.size(), copies);
}

TEST_F(MainWindowTest, ARefreshKeepsTheSelectionAndAFilterMovesItOffAHiddenRow) {
    const Seeded ids = seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    clickCell(1, VariableTableModel::keyColumn);
    ASSERT_EQ(model->selectedVariableID(), ids.alphaSecond);

    // The reload keeps the selected id, and the table's current row stays at 1.
    await(model->reload("Reloaded from Keychain"));
    settle();
    EXPECT_EQ(model->selectedVariableID(), ids.alphaSecond);
    EXPECT_EQ(table()->selectionModel()->currentIndex().row(), 1);

    // "API" hides DB_URL, the selected row; the only shown row, API_KEY, comes before it, so the
    // selection becomes empty.
    typeKeys("variableFilterField", "API");
    EXPECT_EQ(table()->model()->rowCount(), 1);
    EXPECT_EQ(model->selectedVariableID(), std::nullopt) << "no shown row comes after the hidden one";
    // Clearing the filter shows DB_URL again but does not bring the selection back.
    typeKeys("variableFilterField", "");
    EXPECT_EQ(model->selectedVariableID(), std::nullopt);
    EXPECT_TRUE(table()->selectionModel()->selectedRows().isEmpty());
}

TEST_F(MainWindowTest, ChoosingAVaultSelectsItsFirstVariableAndEmptiesTheExportSelection) {
    const Seeded ids = seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    // The export picker starts with both alpha variables ticked.
    window->prepareExportPicker();
    EXPECT_EQ(window->windowState().sheets.selectedExportVariableIDs.size(), 2u);

    auto* vaults = find<QListView>("vaultListView");
    ASSERT_EQ(vaults->model()->rowCount(), 2);
    EXPECT_EQ(vaults->model()->index(1, 0).data().toString(), "beta");
    QTest::mouseClick(vaults->viewport(), Qt::LeftButton, {},
                      vaults->visualRect(vaults->model()->index(1, 0)).center());
    settle();
    EXPECT_EQ(model->selectedVaultID(), ids.beta);
    // Choosing beta selects its first variable, TOKEN, and the edit key follows.
    EXPECT_EQ(model->selectedVariableID(), ids.betaFirst);
    EXPECT_TRUE(window->windowState().sheets.selectedExportVariableIDs.empty());
    EXPECT_EQ(cell(0, 0), "TOKEN");
    EXPECT_EQ(window->windowState().composer.editKey, "TOKEN");
    EXPECT_TRUE(vaults->model()->index(1, 0).data(VaultListModel::pinnedRole).toBool());
    EXPECT_FALSE(vaults->model()->index(0, 0).data(VaultListModel::pinnedRole).toBool());

    // The vault search is trimmed and matches regardless of case, so "  BET " finds beta alone.
    typeKeys("vaultSearchField", "  BET ");
    EXPECT_EQ(vaults->model()->rowCount(), 1);
    typeKeys("vaultSearchField", "alpha");
    EXPECT_EQ(model->selectedVaultID(), ids.beta) << "filtering never changes the selection";
}

TEST_F(MainWindowTest, TheAllVariableSearchFindsKeysAcrossVaultsAndPicksAHit) {
    const Seeded ids = seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    // The all-variable section stays hidden until a search focus asks for it.
    auto* section = find<QWidget>("allVariableSection");
    EXPECT_FALSE(section->isVisible());

    // The inspector is hidden first, so the pick below can be seen opening it again.
    window->windowState().inspector.showInspector = false;
    model->requestSearchFocus(SearchFocusField::allVariableSearch);
    settle();
    EXPECT_TRUE(section->isVisible());
    auto* query = find<QLineEdit>("allVariableSearchField");
    // Focus comes on a later pass, so the test spins for it.
    EXPECT_TRUE(spinUntil([&] { return query->hasFocus(); }));
    EXPECT_FALSE(find<QWidget>("allVariableCounts")->isVisible()) << "no counts for an empty query";

    // "_" matches two keys; both lie in alpha, since excluding alpha below leaves no results.
    QTest::keyClicks(query, "_");
    settle();
    auto* hits = find<QListView>("allVariableResultsList");
    ASSERT_EQ(hits->model()->rowCount(), 2);
    EXPECT_EQ(hits->model()->index(0, 0).data().toString(), "API_KEY");
    EXPECT_EQ(hits->model()->index(1, 0).data(VaultListModel::secondLineRole).toString(), "alpha");
    EXPECT_EQ(find<QLabel>("allVariableResultCount")->text(), "2 results");
    EXPECT_EQ(find<QLabel>("allVariableVaultCount")->text(), "2 vaults");

    // The vault count counts the vaults still searched: with alpha excluded, one is left.
    typeKeys("allVariableExcludeField", "alpha");
    EXPECT_FALSE(hits->isVisible());
    EXPECT_TRUE(find<QLabel>("allVariableNoResults")->isVisible());
    EXPECT_EQ(find<QLabel>("allVariableVaultCount")->text(), "1 vaults");
    typeKeys("allVariableExcludeField", "");
    // "token" finds TOKEN, so key matching ignores case.
    typeKeys("allVariableSearchField", "token");
    saveWindowScreenshots(*window, "main-window-search");

    ASSERT_EQ(hits->model()->rowCount(), 1);
    // Clicking the single hit selects its vault and variable together.
    QTest::mouseClick(hits->viewport(), Qt::LeftButton, {},
                      hits->visualRect(hits->model()->index(0, 0)).center());
    settle();
    EXPECT_EQ(model->selectedVaultID(), ids.beta);
    EXPECT_EQ(model->selectedVariableID(), ids.betaFirst);
    EXPECT_TRUE(window->windowState().inspector.showInspector);
    EXPECT_EQ(window->windowState().composer.editKey, "TOKEN");
    EXPECT_EQ(window->windowState().search.allVariableSearchText, "token") << "the panel keeps its query";

    // The clear button empties the query and the focused field and hides the section.
    find<QToolButton>("allVariableClearButton")->click();
    settle();
    EXPECT_FALSE(section->isVisible());
    EXPECT_TRUE(window->windowState().search.allVariableSearchText.empty());
    EXPECT_FALSE(window->windowState().search.focusedSearchField.has_value());
}

TEST_F(MainWindowTest, RenameAndDeleteDialogsActOnlyOnTheirConfirmingButtons) {
    const Seeded ids = seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());

    // The context menu is built for beta, and its rename action selects beta first.
    QMenu* menu = window->vaultContextMenu(ids.beta);
    trigger(*menu, "renameVaultAction");
    EXPECT_EQ(model->selectedVaultID(), ids.beta);
    RenameVaultDialog* rename = window->renameVaultDialog();
    ASSERT_NE(rename, nullptr);
    EXPECT_TRUE(rename->isVisible());
    EXPECT_EQ(rename->nameField()->text(), "beta");
    // The whole name is selected, so the blanks typed next replace it.
    rename->nameField()->selectAll();
    QTest::keyClicks(rename->nameField(), "   ");
    settle();
    // A name of blanks alone leaves the Rename button disabled.
    EXPECT_FALSE(rename->renameButton()->isEnabled());
    // The field now holds "   Beta Two ", which the vault stores trimmed as "Beta Two".
    QTest::keyClicks(rename->nameField(), "Beta Two ");
    settle();
    ASSERT_TRUE(rename->renameButton()->isEnabled());
    rename->renameButton()->click();
    settle();
    // Clicking Rename closes the dialog at once; the vault changes a little later, so the test
    // spins.
    EXPECT_EQ(window->renameVaultDialog(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return vault(ids.beta) && vault(ids.beta)->name == "Beta Two"; }));

    menu = window->vaultContextMenu(ids.beta);
    trigger(*menu, "deleteVaultAction");
    QMessageBox* remove = window->deleteVaultDialog();
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->windowTitle(), "Delete Vault");
    EXPECT_EQ(remove->text(),
              "This removes the vault from your Quorvel config. It does not delete the project "
              "folder or dotenv file.");
    EXPECT_EQ(remove->defaultButton()->text(), "Cancel") << "Return must not delete";
    // Escape cancels: the dialog closes and the vault stays.
    QTest::keyClick(remove, Qt::Key_Escape);
    settle();
    EXPECT_EQ(window->deleteVaultDialog(), nullptr);
    EXPECT_NE(vault(ids.beta), nullptr);

    menu = window->vaultContextMenu(ids.beta);
    trigger(*menu, "deleteVaultAction");
    // The confirm button is found by its object name, as it is not the default button.
    window->deleteVaultDialog()->findChild<QPushButton*>("deleteVaultDialogConfirmButton")->click();
    settle();
    EXPECT_EQ(window->deleteVaultDialog(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return vault(ids.beta) == nullptr; }));
    // The sidebar follows in the window's next render pass.
    EXPECT_TRUE(spinUntil([&] { return find<QListView>("vaultListView")->model()->rowCount() == 1; }));
}

// The question names the key and the file it leaves, as the vault tracks it; never a value, and a key is
// shown as it is, markup and all.
TEST(RemoveVariableMessage, NamesTheKeyAndTheTrackedFile) {
    // The variable's value is set so the messages can be checked not to contain it.
    EnvVault vault;
    vault.variables.push_back(EnvVariable{});
    vault.variables.back().key = "DB_URL";
    vault.variables.back().value = "postgres://secret-value";
    struct Case {
        const char* name;
        std::optional<std::string> file;
        std::string key;
        QString message;
    };
    // A tracked file with an empty name uses the general wording, and markup and a %1 in the key
    // pass through unchanged.
    const std::vector<Case> cases{
        {"tracked", ".env.local", "DB_URL", "Remove DB_URL from the vault and from .env.local?"},
        {"untracked", std::nullopt, "DB_URL", "Remove DB_URL from the vault?"},
        {"tracked, no name", "", "DB_URL", "Remove DB_URL from the vault and from its tracked dotenv file?"},
        {"markup in the key", ".env", "<b>K%1</b>", "Remove <b>K%1</b> from the vault and from .env?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault.dotenvFileName = c.file;
        const QString message = VaultConfirmations::removeVariableMessage(c.key, &vault);
        EXPECT_EQ(message, c.message);
        EXPECT_FALSE(message.contains("secret-value"));
    }
    // With no vault, the message takes the untracked form.
    EXPECT_EQ(VaultConfirmations::removeVariableMessage("K", nullptr), "Remove K from the vault?");
}

TEST_F(MainWindowTest, RemoveVariableNamesTheTrackedFileOnlyWhenThereIsOne) {
    const Seeded ids = seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    const EnvVariable* first = variableNamed(model->selectedVault(), "API_KEY");
    ASSERT_NE(first, nullptr);
    // The pending delete is set on the state directly, and renderNow makes the dialog at once.
    window->windowState().confirmations.variablePendingDelete = PendingVariable{first->id, first->key};
    window->renderNow();
    QMessageBox* dialog = window->removeVariableDialog();
    ASSERT_NE(dialog, nullptr);
    // The alpha vault tracks no dotenv file, so the question names none.
    EXPECT_EQ(dialog->text(), "Remove API_KEY from the vault?");
    EXPECT_EQ(dialog->textFormat(), Qt::PlainText);
    auto* confirm = dialog->findChild<QPushButton*>("removeVariableDialogConfirmButton");
    EXPECT_EQ(confirm->text(), "Remove from Vault");
    confirm->click();
    settle();
    EXPECT_EQ(window->removeVariableDialog(), nullptr);
    EXPECT_FALSE(window->windowState().confirmations.variablePendingDelete.has_value());
    // The removal finishes later, so the test spins for the vault to lose the key.
    ASSERT_TRUE(spinUntil([&] { return variableNamed(vault(ids.alpha), "API_KEY") == nullptr; }));
    EXPECT_EQ(model->status(), "Removed API_KEY");
}

// The selection is always a row the user sees: when a filter or a removal takes its row away, the next
// shown row after it is selected, else none, and the edit box follows.
TEST_F(MainWindowTest, TheSelectionMovesToTheNextShownRowWhenItsRowGoes) {
    const Seeded ids = seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    // With CACHE_URL added, alpha shows API_KEY, DB_URL and CACHE_URL in that order.
    await(model->setVariable("CACHE_URL", "alpha-secret-3", "project"));
    settle();
    // The edit controls are open, so the edit key must follow each change of selection.
    window->windowState().composer.showEditControls = true;
    model->setSelectedVariableID(ids.alphaFirst);
    settle();
    const auto selectedKey = [&]() -> std::string {
        const EnvVariable* selected = window->selectedVariable();
        return selected ? selected->key : "none";
    };
    const auto removeSelected = [&] {
        click("removeButton");
        window->removeVariableDialog()->findChild<QPushButton*>("removeVariableDialogConfirmButton")->click();
        // The removal runs in the model; waiting for it to stop working lets the selection move
        // before the check.
        ASSERT_TRUE(settleUntil([&] { return !model->isWorking(); }));
        settle();
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        std::string selected;
    };
    // Traced from API_KEY: "URL" hides it and DB_URL follows it; "CACHE" hides DB_URL and
    // CACHE_URL follows; "NOTHING" leaves none; after DB_URL is chosen again, removing it selects
    // CACHE_URL, and removing CACHE_URL leaves none, since API_KEY comes before it.
    const std::vector<Step> steps{
        {"a filter hides the selected row", [&] { setText("variableFilterField", "URL"); }, "DB_URL"},
        {"another filter hides it", [&] { setText("variableFilterField", "CACHE"); }, "CACHE_URL"},
        {"a filter that matches nothing", [&] { setText("variableFilterField", "NOTHING"); }, "none"},
        {"the filter cleared, a row chosen",
         [&] {
             setText("variableFilterField", "");
             model->setSelectedVariableID(ids.alphaSecond);
             settle();
         },
         "DB_URL"},
        {"removing a row selects the next", removeSelected, "CACHE_URL"},
        {"removing the last shown row selects none", removeSelected, "none"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(selectedKey(), step.selected);
        // With no selection, the edit key is empty.
        EXPECT_EQ(window->windowState().composer.editKey, step.selected == "none" ? "" : step.selected);
        // The table's selected rows must name the selected key alone, or be empty.
        QStringList rows;
        for (const QModelIndex& row : table()->selectionModel()->selectedRows())
            rows << row.data().toString();
        EXPECT_EQ(rows, step.selected == "none" ? QStringList()
                                                : QStringList{QString::fromStdString(step.selected)});
    }
}

TEST_F(MainWindowTest, TheReloadAfterActivationRunsOnlyUnderItsGuardsAndIsDroppedOtherwise) {
    seed();
    prompt->holdPrompts();
    open();
    // Leaving while locked records nothing.
    window->onApplicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(window->windowState().shouldReloadAfterActivation);
    prompt->release();
    ASSERT_TRUE(waitUntilUnlocked());

    // Once unlocked, leaving marks a reload, and coming back runs it and clears the mark.
    window->onApplicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(window->windowState().shouldReloadAfterActivation);
    window->onApplicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(spinUntil([&] { return model->status() == "Reloaded after app activation"; }));
    EXPECT_FALSE(window->windowState().shouldReloadAfterActivation);

    // While the edit controls are open the reload is dropped, and does not come later either.
    model->copyToClipboard("x", "marker");
    window->windowState().composer.showEditControls = true;
    // Hidden marks a reload the same way inactive does.
    window->onApplicationStateChanged(Qt::ApplicationHidden);
    window->onApplicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(model->status(), "Copied marker to clipboard");
    // With the edit controls open, reloading is barred, and the reload button is disabled with it.
    EXPECT_FALSE(window->canReloadFromKeychain());
    EXPECT_FALSE(find<QPushButton>("reloadButton")->isEnabled());
    // Closing the edit controls and activating again does not bring back the dropped reload.
    window->windowState().composer.showEditControls = false;
    window->onApplicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(model->status(), "Copied marker to clipboard");

    // The importer open blocks it too.
    model->setPresentImporter(true);
    window->onApplicationStateChanged(Qt::ApplicationInactive);
    window->onApplicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(model->status(), "Copied marker to clipboard");
    ASSERT_EQ(dialogs->requests.size(), 1u);
    // Answering the dialog with no file closes the importer, and the reload button is enabled
    // again.
    dialogs->answer(std::nullopt);
    settle();
    EXPECT_FALSE(model->presentImporter());
    EXPECT_TRUE(find<QPushButton>("reloadButton")->isEnabled());
}

TEST_F(MainWindowTest, TheImporterWorksWhileLockedAndImportsTheChosenFile) {
    seed();
    prompt->holdPrompts();
    open();
    // The importer opens while the unlock prompt is still held.
    model->setPresentImporter(true);
    settle();
    ASSERT_EQ(dialogs->requests.size(), 1u);
    // The importer asks for a file, not a folder.
    EXPECT_FALSE(dialogs->requests.front().folder);
    const std::filesystem::path file = dir / "import.env";
    { std::ofstream(file) << "IMPORTED_KEY=imported-value\n"; }
    prompt->release();
    ASSERT_TRUE(waitUntilUnlocked());
    // The file is chosen only after the unlock, and its key lands in the selected vault.
    dialogs->answer(file);
    ASSERT_TRUE(spinUntil([&] { return variableNamed(model->selectedVault(), "IMPORTED_KEY") != nullptr; }));
    EXPECT_FALSE(model->presentImporter());
}

TEST_F(MainWindowTest, OutsideTextStaysPlainAndLongTextDoesNotWidenTheWindow) {
    auto approving = std::make_shared<ScriptedAuthenticator>();
    // The name carries markup, an entity and 400 more characters, to test plain text and width
    // together.
    const std::string name = "<b>bold</b> &amp; \u202Eevil " + std::string(400, 'x');
    {
        // The service is in its own scope, so it is gone before the window opens.
        VaultService service(store, approving);
        service.unlock("seed", ApprovalCapability::readSecrets);
        const Uuid id = service.upsertVault(name, "/home/dev/" + std::string(300, 'p'), std::nullopt).id;
        service.setVariable(id, "KEY_" + std::string(300, 'K'), "v", "<i>scope</i>");
    }
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    // The width before the checks, to compare with at the end.
    const int width = window->width();
    auto* title = find<QLabel>("vaultTitleLabel");
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->toolTip().toStdString(), name);
    EXPECT_EQ(window->windowTitle().toStdString(), name);
    EXPECT_EQ(find<QListView>("vaultListView")->model()->index(0, 0).data().toString().toStdString(), name);
    EXPECT_EQ(cell(0, 2), "<i>scope</i>");
    // Only labels in the window itself are checked, not those in other top-level windows.
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->window() == window.get()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    EXPECT_EQ(window->width(), width);
    // Nor the content inside the window's scroll area, which would then scroll.
    EXPECT_LE(find<QWidget>("rootLayer")->minimumSizeHint().width(), 1080);
}

TEST_F(MainWindowTest, FromTheSmallestToTheDefaultSizeNoControlOverlapsOrCutsItsText) {
    // The program's own style and a desktop's font.
    const ScopedAppearance theme(Appearance::light);
    useLegibleFont();
    seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    // The default size needs the test screen to be large enough for it.
    EXPECT_EQ(window->size(), QSize(1180, 760)) << "the screen has room for the default size";
    EXPECT_EQ(window->centralWidget()->minimumSize(), QSize(1080, 680));
    struct Case {
        const char* name;
        bool editing;
        AddVariableMode mode;
        bool inspector;
        const char* pasted = "";
    };
    // Three of the longest diagnostic, the rule a key breaks, and the count of the others.
    const char* longestDiagnostics = "1A=x\n2B=x\n3C=x\n4D=x\n";
    const std::vector<Case> cases{
        {"prompt", false, AddVariableMode::single, true},
        {"single key", true, AddVariableMode::single, true},
        {"paste", true, AddVariableMode::paste, true},
        {"paste with the longest diagnostics", true, AddVariableMode::paste, true, longestDiagnostics},
        {"inspector collapsed", true, AddVariableMode::single, false},
    };
    auto* scroll = find<QScrollArea>("rootScrollArea");
    // Each arrangement from the default size down to the smallest and back.
    for (const Case& c : cases)
        for (const QSize size : {window->minimumSizeHint(), QSize(1180, 760)}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            window->windowState().composer.showEditControls = c.editing;
            window->windowState().composer.addVariableMode = c.mode;
            window->windowState().inspector.showInspector = c.inspector;
            window->windowState().composer.pastedDotenvText = c.pasted;
            // The render is scheduled before the resize, so one settle runs both.
            window->scheduleRender();
            window->resize(size);
            settle();
            // Collapsed, what changes is the room of the workspace's column.
            const QWidget& checked = c.inspector ? *window : *find<QWidget>("workspaceColumn");
            for (const std::string& fault : layoutFaults(checked))
                ADD_FAILURE() << fault;
            // A screenshot is saved only for the case with pasted text.
            if (*c.pasted != '\0')
                saveScreenshot(*window, QStringLiteral("main-window-paste-diagnostics-%1x%2")
                                            .arg(size.width())
                                            .arg(size.height()));
            // The content fits without scrolling down to the smallest size.
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        }
}

TEST_F(MainWindowTest, ShortOfRoomTheToolbarShowsItsIconsAloneAndKeepsItsTitles) {
    useLegibleFont();
    seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    auto* import = find<CompactButton>("importButton");
    // At the default size the import button shows its title.
    EXPECT_FALSE(import->isCompact());
    // At the smallest size the toolbar goes compact, and the button is narrower than its titled
    // size hint.
    window->resize(window->minimumSizeHint());
    settle();
    ASSERT_TRUE(import->isCompact());
    EXPECT_LT(import->width(), import->titledSizeHint().width());
    EXPECT_EQ(import->text(), "Import .env");
    // Compact, the button keeps its text and still has no tooltip property of its own.
    EXPECT_EQ(import->toolTip(), "");
    const auto tipOf = [](QWidget* button) {
        // A tooltip help event is sent to the button, and the shown tooltip text is read back.
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button, &help);
        return QToolTip::text();
    };
    // The hidden title shows as the tooltip, unless the button has one of its own.
    EXPECT_EQ(tipOf(import), "Import .env");
    // The reload button's own tooltip wins over its title.
    EXPECT_EQ(tipOf(find<QWidget>("reloadButton")), "Reload from Keychain");
    window->resize(1180, 760);
    settle();
    EXPECT_FALSE(import->isCompact());
}

TEST_F(MainWindowTest, TheBottomBarAndTheInspectorSlotTakeTheSizeOfThePageInFront) {
    seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    auto* bottom = find<QWidget>("bottomSlot");
    // The prompt's button sits 12 above the slot's edge; a band under it is the add bar's height left over.
    EXPECT_LE(emptyBandBelow(*bottom), 12);
    // Going back to single after paste checks that the bar shrinks again.
    for (const AddVariableMode mode :
         {AddVariableMode::single, AddVariableMode::paste, AddVariableMode::single}) {
        SCOPED_TRACE(std::string(rawValue(mode)));
        window->windowState().composer.showEditControls = true;
        window->windowState().composer.addVariableMode = mode;
        window->scheduleRender();
        settle();
        EXPECT_LE(emptyBandBelow(*find<QWidget>("addVariableBar")), 12);
    }
    window->windowState().inspector.showInspector = false;
    window->scheduleRender();
    settle();
    // A collapsed inspector leaves its slot 54 wide.
    EXPECT_EQ(find<QWidget>("inspectorSlot")->width(), 54);
}

TEST_F(MainWindowTest, TheWelcomeTutorialIsDecidedOnceWhenTheWindowAppears) {
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    // Nothing is seeded, so there are no vaults and the tutorial shows.
    EXPECT_TRUE(window->windowState().sheets.showTutorial) << "no vaults and never dismissed";
    window->setHasSeenWelcomeTutorial(true);
    // The setter writes the flag to the settings under its key.
    EXPECT_TRUE(settings->value("hasSeenWelcomeTutorial").toBool());
}

TEST_F(MainWindowTest, ScreenshotOfTheUnlockedWindow) {
    seed();
    open();
    ASSERT_TRUE(waitUntilUnlocked());
    // The pointer rests on a value cell, so the screenshot catches the hover state and the values
    // are checked to stay hidden with it.
    QTest::mouseMove(table()->viewport(), table()->visualRect(table()->model()->index(0, 1)).center());
    settle();
    saveWindowScreenshots(*window, "main-window-unlocked");
    expectNoValueAnywhere(*window);

    // The add prompt opens the single-key editor, then the paste segment switches its mode.
    click("addVariablesPromptButton");
    setText("newKeyField", "STRIPE_SECRET_KEY");
    saveWindowScreenshots(*window, "main-window-editing");
    click("pasteModeSegment");
    saveWindowScreenshots(*window, "main-window-pasting");
}

} // namespace
} // namespace quorvel::testing
