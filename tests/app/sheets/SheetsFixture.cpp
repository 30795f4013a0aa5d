#include "SheetsFixture.hpp"

#include "app/sheets/ElidedLabel.hpp"

#include <QLineEdit>
#include <QTest>

namespace quorvel::testing {

SheetsFixture::SheetsFixture()
    : home(dir / "home"), homeVariable("HOME", (dir / "home").string()),
      settings(std::make_unique<QSettings>(QString::fromStdString((dir / "settings.ini").string()),
                                           QSettings::IniFormat)),
      window(std::make_unique<QWidget>()) {
    std::filesystem::create_directories(home);
    window->resize(1080, 680);
    window->show();
}

SheetsFixture::~SheetsFixture() {
    presenter_.reset();
    settle();
    window.reset();
}

SheetPresenter& SheetsFixture::presenter() {
    if (!presenter_) {
        if (!model)
            unlocked();
        presenter_ = std::make_unique<SheetPresenter>(*model, window.get(), *settings, folders);
    }
    return *presenter_;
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
