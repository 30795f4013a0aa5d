#include "SheetsFixture.hpp"

#include "app/widgets/ElidedLabel.hpp"
#include "app/window/VaultSidebar.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace quorvel::testing {

SheetsFixture::SheetsFixture()
    : home(dir / "home"), homeVariable("HOME", (dir / "home").string()),
      settings(std::make_shared<QSettings>(QString::fromStdString((dir / "settings.ini").string()),
                                           QSettings::IniFormat)) {
    std::filesystem::create_directories(home);
    settings->setValue("hasSeenWelcomeTutorial", true);
}

void SheetsFixture::openFromSidebar(const char* name) {
    click(window().sidebar(), name);
    window().renderNow();
}

SheetsFixture::~SheetsFixture() {
    window_.reset();
    settle();
}

MainWindow& SheetsFixture::window() {
    if (!window_) {
        if (!model)
            make();
        window_ = std::make_unique<MainWindow>(
            *model, MainWindow::Seams{folders, settings, [this] { return now; }, delays});
        window_->show();
        EXPECT_TRUE(spinUntil([&] { return window_->windowState().isUnlocked; }));
        settle();
    }
    return *window_;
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

void SheetsFixture::click(QWidget* sheet, const char* name) {
    auto* button = find<QAbstractButton>(sheet, name);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

void SheetsFixture::settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace quorvel::testing
