/*
 * Gives sheet tests a main window that is opened and unlocked only on first request through
 * shownWindow, so openFromSidebar, presenter and the export check reach a live window. The
 * constructor first gives each test its own home folder under the test directory, tied to HOME,
 * and marks the tutorial as seen. textOf reads the text of a named label, elided label, line edit
 * or button. The export check seeds vaults and grows one by dotenv import; for each size it opens
 * the export picker, measures it, tabs through it and cancels it.
 */
#include "SheetsFixture.hpp"

#include "app/sheets/ExportVariablesDialog.hpp"
#include "app/support/Screenshots.hpp"
#include "app/widgets/ElidedLabel.hpp"
#include "app/window/VaultSidebar.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace quorvel::testing {

// Both members are built from dir / "home", so the folder tests write into and the value
// homeVariable binds to HOME name the same place.
SheetsFixture::SheetsFixture() : home(dir / "home"), homeVariable("HOME", (dir / "home").string()) {
    std::filesystem::create_directories(home);
    // Set before the window exists, since it opens later in shownWindow; hasSeenWelcomeTutorial
    // reads the same key back.
    settings->setValue("hasSeenWelcomeTutorial", true);
}

void SheetsFixture::openFromSidebar(const char* name) {
    click(shownWindow().sidebar(), name);
    window->renderNow();
}

MainWindow& SheetsFixture::shownWindow() {
    if (!window) {
        open();
        // EXPECT rather than ASSERT because this returns a reference: a timed-out unlock is
        // recorded as a failure and the window is still handed back.
        EXPECT_TRUE(waitUntilUnlocked());
    }
    return *window;
}

std::string SheetsFixture::textOf(QWidget* sheet, const char* name) {
    // A widget of none of the four kinds gives an empty string; a null pointer does too, as
    // qobject_cast of null is null.
    auto* widget = find<QWidget>(sheet, name);
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    if (auto* elided = qobject_cast<ElidedLabel*>(widget))
        return elided->text().toStdString();
    if (auto* field = qobject_cast<QLineEdit*>(widget))
        return field->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text().toStdString();
    return {};
}

void SheetsFixture::expectTheExportListTakesTheRoom(const QString& screen) {
    const Seeded ids = seed();
    shownWindow();
    struct Case {
        int count;
        Uuid vault;
        int added;
    };
    // "beta" holds one variable, "alpha" two, and gets the rest by imports.
    for (const Case& c : {Case{1, ids.beta, 0}, Case{21, ids.alpha, 19}, Case{200, ids.alpha, 179}}) {
        SCOPED_TRACE(std::to_string(c.count) + " variables");
        model->setSelectedVaultID(c.vault);
        settle();
        if (c.added > 0) {
            std::string text;
            // Names are numbered from the vault's current size, so SERVICE_2 to SERVICE_20 for the
            // 21 case, and SERVICE_21 to SERVICE_199 for the 200 case follow on from them.
            const int first = int(vault(c.vault)->variables.size());
            for (int i = first; i < first + c.added; ++i)
                text += "SERVICE_" + std::to_string(i) + "=fake\n";
            dir.write("many.env", text);
            await(model->importDotenv(dir / "many.env"));
            settle();
        }
        ASSERT_EQ(int(vault(c.vault)->variables.size()), c.count);
        window->prepareExportPicker();
        window->renderNow();
        ExportVariablesDialog* sheet = presenter().exportSheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        settle();

        const QSize room = sheet->screen()->availableGeometry().size();
        const bool hasRoom = room.width() >= 540 && room.height() >= 520;
        if (hasRoom) {
            EXPECT_EQ(sheet->size(), QSize(540, 520));
        }
        auto* outer = find<QScrollArea>(sheet, "sheetScrollArea");
        auto* list = find<QScrollArea>(sheet, "exportList");
        ASSERT_TRUE(outer != nullptr && list != nullptr);
        if (hasRoom) {
            EXPECT_EQ(outer->verticalScrollBar()->maximum(), 0)
                << "the sheet scrolls by " << outer->verticalScrollBar()->maximum() << " beside its list";
        }
        EXPECT_EQ(list->verticalScrollBar()->maximum() > 0, c.count > 1) << "the list's own scrolling";
        // The list shows several rows whenever it has them.
        const int rowHeight =
            sheet->checkBoxFor(vault(c.vault)->variables.front().id)->parentWidget()->height();
        // Room for min(count, 4) rows, measured in the first tick's row height: one row for the 1
        // case, four for 21 and 200.
        EXPECT_GE(list->viewport()->height(), std::min(c.count, 4) * rowHeight);
        saveScreenshot(*sheet, QStringLiteral("export-%1-variables-%2").arg(c.count).arg(screen));

        // Tab through every tick: each is shown whole in the list, and the title stays put.
        QWidget* title = find<QWidget>(sheet, "sheetTitle");
        const QPoint titleAt = title->mapTo(sheet, QPoint());
        sheet->checkBoxFor(vault(c.vault)->variables.front().id)->setFocus(Qt::TabFocusReason);
        int ticks = 1;
        // ticks already counts the focused tick; the count + 3 bound leaves slack, so the walk
        // ends when focus leaves the list.
        for (int i = 0; i < c.count + 3; ++i) {
            QWidget* control = QApplication::focusWidget();
            ASSERT_NE(control, nullptr);
            if (!list->widget()->isAncestorOf(control))
                break;
            const QRect shown(control->mapTo(list->viewport(), QPoint()), control->size());
            EXPECT_TRUE(list->viewport()->rect().contains(shown)) << "tick " << ticks << " is out of view";
            EXPECT_EQ(title->mapTo(sheet, QPoint()), titleAt) << "the title moved at tick " << ticks;
            QTest::keyClick(control, Qt::Key_Tab);
            ++ticks;
        }
        // One is added per tick visited after the start of 1, so 21 ticks end at 22.
        EXPECT_EQ(ticks, c.count + 1) << "Tab went through the ticks";
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "cancelButton");
        // Closed through Cancel so the next case opens a new sheet over its own vault.
        click(sheet, "cancelButton");
        ASSERT_EQ(presenter().exportSheet(), nullptr);
    }
}

} // namespace quorvel::testing
