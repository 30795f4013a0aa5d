#include "SheetsFixture.hpp"

#include "app/widgets/ElidedLabel.hpp"
#include "app/window/VaultSidebar.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace quorvel::testing {

SheetsFixture::SheetsFixture() : home(dir / "home"), homeVariable("HOME", (dir / "home").string()) {
    std::filesystem::create_directories(home);
    settings->setValue("hasSeenWelcomeTutorial", true);
}

void SheetsFixture::openFromSidebar(const char* name) {
    click(shownWindow().sidebar(), name);
    window->renderNow();
}

MainWindow& SheetsFixture::shownWindow() {
    if (!window) {
        open();
        EXPECT_TRUE(waitUntilUnlocked());
    }
    return *window;
}

std::string SheetsFixture::textOf(QWidget* sheet, const char* name) {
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

} // namespace quorvel::testing
