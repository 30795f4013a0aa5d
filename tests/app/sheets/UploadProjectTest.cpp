/*
 * Drives the upload-existing-project sheet through the real main window: a folder is answered
 * through dialogs, the model scans it on scanPool, and each test reads the outcome back from the
 * sheet's labels, its results model, the focused widget or accessible interfaces. UploadProject
 * adds folder trees to scan and helpers to find a choice row by key and file, click its tick, and
 * reach the Select and Clear buttons in the row after a card's header. UploadProjectKeyboard
 * builds on it with two scanned projects and an active sheet. Scans and uploads finish later, so
 * tests wait with spinUntil before reading results or stored vaults.
 */
#include "SheetsFixture.hpp"
#include "app/logic/UploadChoices.hpp"
#include "app/sheets/UploadExistingProjectDialog.hpp"
#include "app/sheets/UploadResultsModel.hpp"
#include "app/sheets/UploadResultsView.hpp"
#include "app/support/Screenshots.hpp"
#include "core/dotenv/DotenvScanPolicy.hpp"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <sys/stat.h>

namespace quorvel::testing {
namespace {

using Kind = UploadResultsModel::RowKind;

class UploadProject : public SheetsFixture {
protected:
    // Three projects with five variables, and the things a scan must not read.
    std::filesystem::path makeTree() {
        // app1, app2 and lib each hold a package.json, a .git folder or a go.mod beside their
        // .env, and the results list them as three projects.
        const auto root = dir / "work";
        dir.write("work/app1/package.json", "{}");
        dir.write("work/app1/.env", "API_KEY=fake-one\nDB_URL=fake-two\n");
        dir.write("work/app1/.env.local", "API_KEY=fake-three\n");
        std::filesystem::create_directories(root / "app2/.git");
        dir.write("work/app2/.env", "TOKEN=fake-four\n");
        dir.write("work/lib/go.mod", "module lib\n");
        dir.write("work/lib/.env", "LIB_KEY=fake-five\n");
        // outside.env lies outside the scanned root and can be reached only through the
        // linked/.env symlink; the first test checks its value is absent from storage.
        dir.write("outside.env", "LEAKED=fake-outside\n");
        std::filesystem::create_directories(root / "linked");
        std::filesystem::create_symlink(dir / "outside.env", root / "linked/.env");
        // A directory link to a path that is never created.
        std::filesystem::create_directory_symlink(dir / "elsewhere", root / "linked/dir");
        std::filesystem::create_directories(root / "fifo");
        // A FIFO named .env: opening it for reading would wait for a writer, and the results show
        // no row for it.
        EXPECT_EQ(::mkfifo((root / "fifo/.env").c_str(), 0600), 0);
        // A .env of over 5 MiB, which gives no row in the results.
        dir.write("work/big/.env", "BIG=" + std::string(5 * 1024 * 1024, 'x') + "\n");
        // What can be read: API_KEY and DB_URL in app1/.env, API_KEY in app1/.env.local, TOKEN in
        // app2 and LIB_KEY in lib, five in all.
        return root;
    }

    UploadExistingProjectDialog* openAndChoose(const std::filesystem::path& folder) {
        openFromSidebar("uploadProjectButton");
        auto* sheet = presenter().uploadSheet();
        checkModels(*sheet);
        // Answering the folder dialog starts the scan: right after this returns, the first test
        // finds the scan button reading Scanning.
        click(sheet, "chooseFolderButton");
        dialogs->answer(folder);
        return sheet;
    }

    bool completed() { return std::holds_alternative<scanstate::Completed>(model->dotenvScanState()); }

    // Header rows become "# name count" and choice rows "KEY file [x]" or "[ ]". Rows of any other
    // kind, such as the button row after each header, are left out, so positions in this list do
    // not match model rows.
    std::vector<std::string> rowTexts(UploadExistingProjectDialog* sheet) {
        auto& rows = sheet->results()->resultsModel();
        std::vector<std::string> texts;
        for (int row = 0; row < rows.rowCount(); ++row) {
            const auto index = rows.index(row);
            const auto& r = rows.rowAt(row);
            if (r.kind == Kind::projectHeader)
                texts.push_back("# " + index.data(Qt::DisplayRole).toString().toStdString() + " " +
                                index.data(UploadResultsModel::groupCountRole).toString().toStdString());
            else if (r.kind == Kind::choice)
                texts.push_back(index.data(Qt::DisplayRole).toString().toStdString() + " " +
                                index.data(UploadResultsModel::fileNameRole).toString().toStdString() +
                                (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? " [x]" : " [ ]"));
        }
        return texts;
    }

    void clickRow(UploadExistingProjectDialog* sheet, int row) {
        auto* view = sheet->results();
        // Scrolled first, since checkBoxRect gives a point in the viewport, and a row out of view
        // could not be clicked there.
        view->scrollTo(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->checkBoxRect(row).center());
    }
    // The real button of a card, found in the button row below its header.
    static QToolButton* cardButton(UploadExistingProjectDialog* sheet, int headerRow, const char* name) {
        auto* view = sheet->results();
        // The button row is the model row right after the header; a row without an index widget
        // gives null, which callers ASSERT against.
        auto* buttons = view->indexWidget(view->model()->index(headerRow + 1, 0));
        return buttons ? buttons->findChild<QToolButton*>(name) : nullptr;
    }

    // Presses a key where the keyboard focus is, as a person would.
    static void press(Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        // An ASSERT in a void helper returns only from press, so the calling test goes on after a
        // missing focus.
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, key);
    }

    int rowOf(UploadExistingProjectDialog* sheet, const std::string& key, const std::string& fileName) {
        auto& rows = sheet->results()->resultsModel();
        for (int row = 0; row < rows.rowCount(); ++row)
            if (const auto* choice = rows.choiceAt(row);
                choice && choice->key == key && choice->fileName == fileName)
                return row;
        // No match records a failure naming the key and file, and gives -1.
        ADD_FAILURE() << key << " " << fileName;
        return -1;
    }
};

TEST_F(UploadProject, ScansAFolderTreeAndUploadsOnlyTheChosenVariables) {
    const auto root = makeTree();
    std::vector<std::string> statuses;
    // Connected before the sheet opens, so each render while it is up records its status and
    // progress line, including those during the scan.
    QObject::connect(&shownWindow(), &MainWindow::rendered, &shownWindow(), [&] {
        if (auto* sheet = presenter().uploadSheet())
            statuses.push_back(textOf(sheet, "scanStatusLabel") + " | " + textOf(sheet, "progressLine"));
    });
    auto* sheet = openAndChoose(root);
    EXPECT_EQ(sheet->size(), QSize(620, 680));
    EXPECT_EQ(textOf(sheet, "projectNameField"), "work") << "an empty name takes the folder's name";
    EXPECT_EQ(textOf(sheet, "scanButton"), "Scanning");
    EXPECT_FALSE(find<QPushButton>(sheet, "scanButton")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(sheet, "uploadButton")->isEnabled());
    EXPECT_TRUE(find<QPushButton>(sheet, "chooseFolderButton")->isEnabled());
    ASSERT_TRUE(
        spinUntil([&] { return completed() && textOf(sheet, "scanStatusLabel") == "5 of 5 selected"; }));

    // The live progress reached the sheet before the outcome.
    const auto progress = std::find_if(statuses.begin(), statuses.end(), [](const std::string& status) {
        // A live progress record has a found count in the status label and a checked count in the
        // progress line, joined by " | " as in the connect above.
        return status.find(" found | ") != std::string::npos &&
               status.find(" checked \u00B7 ") != std::string::npos;
    });
    ASSERT_NE(progress, statuses.end());
    // The last render shows the outcome, so no progress arrived after it.
    EXPECT_NE(statuses.back().find("5 of 5 selected"), std::string::npos);

    // Everything found starts ticked, grouped by project in the file manager's order. The link, the FIFO
    // and the oversized file were skipped, not read.
    EXPECT_EQ(textOf(sheet, "scanStatusLabel"), "5 of 5 selected");
    // Rows are grouped under app1, app2 and lib, with keys in order and .env before .env.local for
    // the same key; LEAKED, BIG and the FIFO give no row.
    EXPECT_EQ(rowTexts(sheet),
              (std::vector<std::string>{"# app1 3 of 3", "API_KEY .env [x]", "API_KEY .env.local [x]",
                                        "DB_URL .env [x]", "# app2 1 of 1", "TOKEN .env [x]", "# lib 1 of 1",
                                        "LIB_KEY .env [x]"}));

    // Untick one row by clicking it, clear a card, and the counts follow in place.
    clickRow(sheet, rowOf(sheet, "API_KEY", ".env.local"));
    EXPECT_EQ(textOf(sheet, "scanStatusLabel"), "4 of 5 selected");
    // A card's header sits two rows above its first choice, with the button row between, so
    // LIB_KEY's row minus 2 is lib's header.
    auto* clearLib = cardButton(sheet, rowOf(sheet, "LIB_KEY", ".env") - 2, "clearProjectButton");
    ASSERT_NE(clearLib, nullptr);
    // Scrolled to lib so its button row is in view before the click.
    sheet->results()->scrollTo(sheet->results()->model()->index(rowOf(sheet, "LIB_KEY", ".env"), 0));
    QTest::mouseClick(clearLib, Qt::LeftButton);
    // 5, less the unticked API_KEY and the cleared LIB_KEY, leaves 3.
    EXPECT_EQ(textOf(sheet, "scanStatusLabel"), "3 of 5 selected");
    EXPECT_EQ(rowTexts(sheet)[0], "# app1 2 of 3") << "other cards keep their ticks";

    // The all-names view shows the same ticks; switching back keeps them.
    click(sheet, "allNamesModeButton");
    // The all-names view has no headers, only choices in key order, with the same ticks as the
    // projects view.
    EXPECT_EQ(rowTexts(sheet),
              (std::vector<std::string>{"API_KEY .env [x]", "API_KEY .env.local [ ]", "DB_URL .env [x]",
                                        "LIB_KEY .env [ ]", "TOKEN .env [x]"}));
    click(sheet, "projectsModeButton");
    EXPECT_EQ(textOf(sheet, "scanStatusLabel"), "3 of 5 selected");

    click(sheet, "uploadButton");
    EXPECT_EQ(presenter().uploadSheet(), nullptr);
    // The upload closes the sheet at once but stores later, so the vaults are read only after the
    // model stops working.
    ASSERT_TRUE(spinUntil([&] { return !model->state().vaults.empty() && !model->isWorking(); }));
    std::set<std::string> stored;
    for (const auto& vault : model->state().vaults)
        for (const auto& variable : vault.variables)
            stored.insert(variable.key + "@" + std::filesystem::path(vault.projectPath).filename().string());
    EXPECT_EQ(stored, (std::set<std::string>{"API_KEY@app1", "DB_URL@app1", "TOKEN@app2"}));
    // lib's only row was cleared, so no vault is made for it: two, not three.
    EXPECT_EQ(model->state().vaults.size(), 2u) << "lib had nothing ticked";
    // Neither the value behind the symlink nor the unticked .env.local value reaches storage.
    EXPECT_EQ(storedText().find("fake-outside"), std::string::npos);
    EXPECT_EQ(storedText().find("fake-three"), std::string::npos);
}

// A monorepo: each file is shown under the vault the upload puts it in, that of its own folder, and the
// upload writes no file.
TEST_F(UploadProject, ShowsEachFileUnderTheVaultOfItsFolderAndWritesNoFile) {
    useLegibleFont();
    const auto root = dir / "mono";
    // Only the root holds .git; api and config are plain subfolders, yet each file's own folder
    // becomes a vault.
    dir.write("mono/.git/HEAD", "ref: main\n");
    const auto rootFile = dir.write("mono/.env", "DATABASE_URL=fake-root-db\n");
    const auto apiFile = dir.write("mono/api/.env", "DATABASE_URL=fake-api-db\nAPI_ONLY=fake-a1\n");
    const auto configFile = dir.write("mono/config/.env.local", "LOCAL_ONLY=fake-l1\n");
    auto* sheet = openAndChoose(root);
    ASSERT_TRUE(
        spinUntil([&] { return completed() && textOf(sheet, "scanStatusLabel") == "4 of 4 selected"; }));
    // Card names start at the scanned folder's own name: mono, mono/api, mono/config.
    EXPECT_EQ(rowTexts(sheet),
              (std::vector<std::string>{"# mono 1 of 1", "DATABASE_URL .env [x]", "# mono/api 2 of 2",
                                        "API_ONLY .env [x]", "DATABASE_URL .env [x]", "# mono/config 1 of 1",
                                        "LOCAL_ONLY .env.local [x]"}));
    auto& rows = sheet->results()->resultsModel();
    // Model row 3 is mono/api's header, since each header is followed by a button row: 0 mono, 1
    // its buttons, 2 DATABASE_URL, 3 mono/api.
    EXPECT_EQ(rows.index(3).data(UploadResultsModel::projectPathRole).toString().toStdString(),
              (root / "api").string());
    saveScreenshot(*sheet, QStringLiteral("sheet-upload-monorepo"));
    click(sheet, "allNamesModeButton");
    // In all-names order API_ONLY comes first, and its row still carries the api folder it will be
    // stored under.
    EXPECT_EQ(rows.index(0).data(UploadResultsModel::projectPathRole).toString().toStdString(),
              (root / "api").string())
        << "API_ONLY, named under the folder it goes to";
    saveScreenshot(*sheet, QStringLiteral("sheet-upload-monorepo-all-names"));

    click(sheet, "uploadButton");
    ASSERT_TRUE(spinUntil([&] { return model->state().vaults.size() == 3 && !model->isWorking(); }));
    // 4 variables from the three files, with one vault per folder.
    EXPECT_EQ(model->status(), "Imported 4 variables from 3 files into 3 vaults");
    // The upload reads the files and changes none of them, nor does it add a .env.local at the
    // root.
    EXPECT_EQ(readFile(rootFile), "DATABASE_URL=fake-root-db\n");
    EXPECT_EQ(readFile(apiFile), "DATABASE_URL=fake-api-db\nAPI_ONLY=fake-a1\n");
    EXPECT_EQ(readFile(configFile), "LOCAL_ONLY=fake-l1\n");
    EXPECT_FALSE(std::filesystem::exists(root / ".env.local"));
    std::set<std::string> stored;
    for (const auto& vault : model->state().vaults)
        for (const auto& variable : vault.variables)
            stored.insert(vault.name + ": " + variable.key + "=" + variable.value);
    // Each vault is named as its card was, and each DATABASE_URL keeps the value from its own
    // folder's file.
    EXPECT_EQ(stored, (std::set<std::string>{"mono: DATABASE_URL=fake-root-db", "mono/api: API_ONLY=fake-a1",
                                             "mono/api: DATABASE_URL=fake-api-db",
                                             "mono/config: LOCAL_ONLY=fake-l1"}));
}

// The same key in two projects, with a second key in the first, for the keyboard and what a screen reader
// hears.
class UploadProjectKeyboard : public UploadProject {
protected:
    UploadExistingProjectDialog* openScanned() {
        // app1 holds API_KEY and DB_URL, and app2 another API_KEY: three choices, two with the
        // same key.
        dir.write("work/app1/.env", "API_KEY=fake-one\nDB_URL=fake-two\n");
        dir.write("work/app2/.env", "API_KEY=fake-three\n");
        auto* sheet = openAndChoose(dir / "work");
        EXPECT_TRUE(spinUntil([&] { return textOf(sheet, "scanStatusLabel") == "3 of 3 selected"; }));
        settle();
        // Activated so key presses sent to the focus widget reach the sheet.
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
        return sheet;
    }

    // What has the keyboard focus: its objectName, and for a card button its accessible name too.
    static std::string focusName() {
        const QWidget* focused = QApplication::focusWidget();
        if (!focused)
            return "(none)";
        std::string name = focused->objectName().toStdString();
        // Only tool buttons add their accessible name, since the card buttons share objectNames
        // across cards and differ by it.
        if (qobject_cast<const QToolButton*>(focused) && !focused->accessibleName().isEmpty())
            name += " " + focused->accessibleName().toStdString();
        return name;
    }
};

TEST_F(UploadProjectKeyboard, TabReachesTheTicksAndEveryCardButtonAndSpaceUsesThem) {
    auto* sheet = openScanned();
    find<QWidget>(sheet, "allNamesModeButton")->setFocus(Qt::TabFocusReason);
    std::vector<std::string> order;
    for (int i = 0; i < 6; ++i) {
        press(Qt::Key_Tab);
        order.push_back(focusName());
    }
    // The results list is a single Tab stop; each card's Select and Clear buttons follow it in
    // card order, then Cancel.
    EXPECT_EQ(order, (std::vector<std::string>{"uploadResults", "selectProjectButton Select Project app1",
                                               "clearProjectButton Clear Project app1",
                                               "selectProjectButton Select Project app2",
                                               "clearProjectButton Clear Project app2", "cancelButton"}));

    // Into the list: the cursor lands on the first tick and moves from tick to tick, over the cards'
    // headers and buttons; Space toggles the tick under it.
    find<QWidget>(sheet, "allNamesModeButton")->setFocus(Qt::TabFocusReason);
    // Tab lands on the first tick, app1's API_KEY, and Space unticks it, taking 3 to 2.
    press(Qt::Key_Tab);
    press(Qt::Key_Space);
    EXPECT_EQ(textOf(sheet, "scanStatusLabel"), "2 of 3 selected");
    // Two Downs pass DB_URL and reach app2's API_KEY, which Space also unticks, leaving 1.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    // The Down and the four Ups run into the list's ends and stop on app1's API_KEY, which Space
    // ticks again: 2 of 3, with app2's card at 0 of 1.
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Space);
    EXPECT_EQ(rowTexts(sheet),
              (std::vector<std::string>{"# app1 2 of 2", "API_KEY .env [x]", "DB_URL .env [x]",
                                        "# app2 0 of 1", "API_KEY .env [ ]"}));
    EXPECT_EQ(textOf(sheet, "scanStatusLabel"), "2 of 3 selected");

    // A card's buttons take Space like any button: Select Project adds its card, Clear Project empties it.
    press(Qt::Key_Tab);
    // From the list, the first Tab reaches Select Project app1 and the second reaches Clear
    // Project app1.
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), "clearProjectButton Clear Project app1");
    press(Qt::Key_Space);
    settle();
    // Clearing app1 takes its two ticks, and app2 was already empty: 0 of 3.
    EXPECT_EQ(textOf(sheet, "scanStatusLabel"), "0 of 3 selected");
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), "selectProjectButton Select Project app2");
    // Select Project app2 ticks its one API_KEY.
    press(Qt::Key_Space);
    settle();
    EXPECT_EQ(rowTexts(sheet),
              (std::vector<std::string>{"# app1 0 of 2", "API_KEY .env [ ]", "DB_URL .env [ ]",
                                        "# app2 1 of 1", "API_KEY .env [x]"}));
    EXPECT_EQ(focusName(), "selectProjectButton Select Project app2") << "a tick keeps the focus where it is";
}

TEST_F(UploadProjectKeyboard, AScreenReaderHearsWhichProjectARowOrACardButtonIsAbout) {
    auto* sheet = openScanned();
    const auto app1 = (dir / "work/app1").string();
    const auto app2 = (dir / "work/app2").string();
    // Header row 0 is app1's card; row 4 is app2's, after app1's button row and its two choices.
    auto* select = cardButton(sheet, 0, "selectProjectButton");
    ASSERT_NE(select, nullptr);
    auto* selectAccessible = QAccessible::queryAccessibleInterface(select);
    ASSERT_NE(selectAccessible, nullptr);
    EXPECT_EQ(selectAccessible->text(QAccessible::Name).toStdString(), "Select Project app1");
    // The description carries the project's full path, while the name carries only the folder
    // name.
    EXPECT_EQ(selectAccessible->text(QAccessible::Description).toStdString(), app1);
    auto* clearApp2 = cardButton(sheet, 4, "clearProjectButton");
    ASSERT_NE(clearApp2, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(clearApp2)->text(QAccessible::Name).toStdString(),
              "Clear Project app2");

    // In the all-names list the two API_KEY rows differ only by their project, which each one names.
    click(sheet, "allNamesModeButton");
    // In all names each row is a table cell whose name and description a screen reader reads.
    auto* table = QAccessible::queryAccessibleInterface(sheet->results())->tableInterface();
    ASSERT_NE(table, nullptr);
    std::vector<std::string> heard;
    for (int row = 0; row < table->rowCount(); ++row) {
        auto* cell = table->cellAt(row, 0);
        heard.push_back(cell->text(QAccessible::Name).toStdString() + " | " +
                        cell->text(QAccessible::Description).toStdString() +
                        (cell->state().checked ? " | ticked" : " | not ticked"));
    }
    // Each name joins the key, the word project, the file and the project path, so the two API_KEY
    // rows differ by path; the description repeats the path.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"API_KEY, project, .env, " + app1 + " | " + app1 + " | ticked",
                                        "API_KEY, project, .env, " + app2 + " | " + app2 + " | ticked",
                                        "DB_URL, project, .env, " + app1 + " | " + app1 + " | ticked"}));
    // No cell text contains a variable's value.
    for (const auto& text : heard)
        EXPECT_EQ(text.find("fake-"), std::string::npos) << "no value is ever heard";
}

TEST_F(UploadProject, CancellingMidScanImportsNothingAndLeavesTheSheetUsable) {
    const auto root = makeTree();
    // Atomics, since the progress handler runs on a scanPool thread while the test polls them.
    std::atomic<bool> release = false;
    std::atomic<int> reports = 0;
    // The real scan is wrapped before make builds the model, so the model gets a walk that pauses
    // inside its first progress report.
    auto deps = dependencies();
    deps.scan = [&](std::string_view directory, int depth, std::size_t limit,
                    const DotenvScanProgressHandler& progress, std::stop_token stop) {
        // Holds the walk at its first report until the test cancels it.
        return AppModel::approvedDirectoryScan()(
            directory, depth, limit,
            [&, progress, stop](const DotenvScanProgress& report) {
                // The report reaches the model first, so the sheet shows progress while the walk
                // is held.
                progress(report);
                ++reports;
                // Holds the scan thread, polling every 2 ms, until the test sets release or the
                // cancel requests a stop.
                while (!release && !stop.stop_requested())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            },
            stop);
    };
    make(std::move(deps));
    auto* sheet = openAndChoose(root);
    // Waits until the held report has reached the sheet's progress line.
    ASSERT_TRUE(spinUntil(
        [&] { return reports > 0 && textOf(sheet, "progressLine").find("checked") != std::string::npos; }));
    EXPECT_EQ(textOf(sheet, "currentPathLabel").empty(), false);
    click(sheet, "cancelScanButton");
    // The click moves the state to Cancelled at once, before the held walk has returned.
    EXPECT_TRUE(std::holds_alternative<scanstate::Cancelled>(model->dotenvScanState()));
    shownWindow().renderNow();
    EXPECT_EQ(model->status(), "Cancelled .env scan");
    EXPECT_EQ(textOf(sheet, "scanStatusLabel"), "Scan cancelled");
    EXPECT_EQ(textOf(sheet, "stateTitle"), "Scan cancelled.");
    EXPECT_TRUE(find<QPushButton>(sheet, "scanButton")->isEnabled());
    // The walk is let go and the pool drained, so any report it sent after the cancel would have
    // arrived before the check below.
    release = true;
    scanPool.waitForDone();
    settle();
    EXPECT_EQ(textOf(sheet, "scanStatusLabel"), "Scan cancelled") << "a stopped walk reports nothing more";

    click(sheet, "cancelButton");
    EXPECT_EQ(presenter().uploadSheet(), nullptr);
    settle();
    // Nothing from the tree ends up in the vaults or in the stored text.
    EXPECT_TRUE(model->state().vaults.empty());
    EXPECT_EQ(storedText().find("fake-"), std::string::npos);
}

TEST_F(UploadProject, FooterCancelDuringAScanCancelsItAndAfterwardsResets) {
    const auto root = makeTree();
    auto* sheet = openAndChoose(root);
    // Cancel while the scan runs stops the scan, and the state and status show it at once.
    click(sheet, "cancelButton");
    EXPECT_TRUE(std::holds_alternative<scanstate::Cancelled>(model->dotenvScanState()));
    EXPECT_EQ(model->status(), "Cancelled .env scan");
    // The pool is drained so the stopped walk is finished before the sheet is opened again.
    scanPool.waitForDone();
    settle();

    sheet = openAndChoose(root);
    ASSERT_TRUE(spinUntil([&] { return completed(); }));
    settle();
    // Taken after the completed scan; cancelling now must leave the status as it is and return the
    // scan state to Idle.
    const std::string status = model->status();
    click(sheet, "cancelButton");
    EXPECT_TRUE(std::holds_alternative<scanstate::Idle>(model->dotenvScanState()));
    EXPECT_EQ(model->status(), status);
    EXPECT_TRUE(model->state().vaults.empty());
}

TEST_F(UploadProject, RefusedAndMissingFoldersShowTheirSentenceAndKeepTheSheetUsable) {
    openFromSidebar("uploadProjectButton");
    auto* sheet = presenter().uploadSheet();
    checkModels(*sheet);
    struct Case {
        std::filesystem::path folder;
        std::string message;
    };
    // Two system folders refused with the same sentence, and a folder that does not exist.
    const std::vector<Case> cases = {
        {std::filesystem::path("/etc"), std::string(DotenvScanPolicy::systemRootMessage)},
        {std::filesystem::path("/tmp"), std::string(DotenvScanPolicy::systemRootMessage)},
        {dir / "missing", std::string(DotenvScanPolicy::missingFolderMessage)},
    };
    for (const auto& c : cases) {
        click(sheet, "chooseFolderButton");
        dialogs->answer(c.folder);
        // The failure comes later, so both the model's error and the sheet's label are waited for.
        ASSERT_TRUE(spinUntil([&] {
            return model->errorMessage().has_value() && textOf(sheet, "scanStatusLabel") == "Scan failed";
        })) << c.folder;
        EXPECT_EQ(model->errorMessage(), c.message);
        EXPECT_EQ(textOf(sheet, "scanStatusLabel"), "Scan failed");
        EXPECT_EQ(textOf(sheet, "stateTitle"), "Scan failed.");
        EXPECT_EQ(textOf(sheet, "stateMessage"), "Adjust the folder path or choose a different directory.");
        EXPECT_TRUE(find<QPushButton>(sheet, "scanButton")->isEnabled());
        // Dismissed so the next case waits on its own error, not this one.
        model->dismissError();
    }
    // A name the user typed is kept when a folder is chosen.
    auto* name = find<QLineEdit>(sheet, "projectNameField");
    // Typed before a folder is chosen; the field then reads etcmine, so the typed text is not
    // replaced.
    QTest::keyClicks(name, "mine");
    click(sheet, "chooseFolderButton");
    dialogs->answer("/etc");
    EXPECT_EQ(textOf(sheet, "projectNameField"), "etcmine");
    EXPECT_TRUE(model->state().vaults.empty());
}

TEST_F(UploadProject, AnUnreadableFolderFailsWithASentence) {
    // Skipped when run as root, since the permission bits below would not stop root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    const auto locked = dir / "locked";
    std::filesystem::create_directories(locked);
    // No permissions at all, so the walk cannot list the folder.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    auto* sheet = openAndChoose(locked);
    ASSERT_TRUE(
        spinUntil([&] { return std::holds_alternative<scanstate::Failed>(model->dotenvScanState()); }));
    EXPECT_TRUE(model->errorMessage().has_value());
    EXPECT_EQ(textOf(sheet, "stateTitle"), "Scan failed.");
    // Owner permissions are given back so the folder is usable again after the test.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST_F(UploadProject, ABlankScanAfterResultsEmptiesThemAndUploadsAnEmptyVault) {
    dir.write("work/app/.env", "ONE=fake-one\n");
    auto* sheet = openAndChoose(dir / "work");
    ASSERT_TRUE(spinUntil([&] { return textOf(sheet, "scanStatusLabel") == "1 of 1 selected"; }));
    EXPECT_EQ(textOf(sheet, "scanStatusLabel"), "1 of 1 selected");
    click(sheet, "clearButton");
    EXPECT_EQ(textOf(sheet, "scanStatusLabel"), "0 of 1 selected");
    // With results present and none ticked, upload is disabled.
    EXPECT_FALSE(find<QPushButton>(sheet, "uploadButton")->isEnabled());
    click(sheet, "selectAllButton");
    EXPECT_EQ(textOf(sheet, "scanStatusLabel"), "1 of 1 selected");

    auto* path = find<QLineEdit>(sheet, "projectFolderField");
    // The path is replaced with two spaces, which counts as blank.
    path->selectAll();
    QTest::keyClicks(path, "  ");
    click(sheet, "scanButton");
    EXPECT_EQ(model->errorMessage(), "Folder path is required.");
    settle();
    // The failed blank scan still ends in a completed state with no results, emptying the earlier
    // ones.
    EXPECT_TRUE(completed());
    EXPECT_EQ(textOf(sheet, "scanStatusLabel"), "No variables");
    EXPECT_EQ(textOf(sheet, "stateTitle"), "No .env or .env.local variables found.");
    EXPECT_FALSE(find<QPushButton>(sheet, "uploadButton")->isEnabled()) << "the folder is blank";
    model->dismissError();
    settle();

    // With a path typed back and no results at all, upload is allowed and makes a vault with no
    // variables.
    QTest::keyClicks(path, (dir / "work").string().c_str());
    EXPECT_TRUE(find<QPushButton>(sheet, "uploadButton")->isEnabled());
    click(sheet, "uploadButton");
    ASSERT_TRUE(spinUntil([&] { return model->state().vaults.size() == 1 && !model->isWorking(); }));
    EXPECT_TRUE(model->state().vaults.front().variables.empty());
    EXPECT_EQ(model->status(), "Uploaded work");
}

// A value that spans several lines is no choice: the sheet names its key, file and line, never its value, and
// a file that holds nothing else is named too.
TEST_F(UploadProject, MultiLineValuesAreNamedAndNeverOffered) {
    // CERT's quoted value runs over three lines; ONE is on a single line.
    const auto app = dir.write("work/app/.env", "CERT='-----BEGIN\nfake-body\n-----END'\nONE=fake-one\n");
    // KEY's quote never closes: this file offers no choice, TWO included, and only KEY is named.
    const auto only = dir.write("work/only/.env", "KEY=\"fake-never-closed\nTWO=fake-two\n");
    auto* sheet = openAndChoose(dir / "work");
    ASSERT_TRUE(
        spinUntil([&] { return completed() && textOf(sheet, "scanStatusLabel") == "1 of 1 selected"; }));
    // The only card is app; the file with nothing else gets no card, only an entry in the note.
    EXPECT_EQ(rowTexts(sheet), (std::vector<std::string>{"# app 1 of 1", "ONE .env [x]"}));
    EXPECT_TRUE(find<QWidget>(sheet, "multiLineValuesNote")->isVisible());
    // Each entry gives the file path, line and key, never the value.
    EXPECT_EQ(textOf(sheet, "multiLineValuesNote"),
              app.string() + ", line 1: CERT spans several lines, which Quorvel cannot store. " +
                  only.string() + ", line 1: KEY spans several lines, which Quorvel cannot store.");

    click(sheet, "uploadButton");
    ASSERT_TRUE(spinUntil([&] { return model->state().vaults.size() == 1 && !model->isWorking(); }));
    // The status repeats the note only for the file that was uploaded from, not for the file with
    // no choices.
    EXPECT_EQ(model->status(), "Imported 1 variables from 1 files into 1 vaults. " + app.string() +
                                   ", line 1: CERT spans several lines, which Quorvel cannot store.");
    // The file stays as it was.
    EXPECT_EQ(readFile(app), "CERT='-----BEGIN\nfake-body\n-----END'\nONE=fake-one\n");
}

} // namespace
} // namespace quorvel::testing
