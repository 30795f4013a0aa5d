#include "app/sheets/SheetDialog.hpp"

#include "app/sheets/SheetStyle.hpp"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace quorvel {

SheetDialog::SheetDialog(QWidget* parent, int width, int height) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    setFixedSize(width, height);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, sheetStyle::color(sheetStyle::Color::canvas));
    setPalette(palette);
}

void SheetDialog::disarmDefaultButtons() {
    for (auto* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void SheetDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SheetDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit closeRequested();
}

void SheetDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // Our own palette change below must not recurse.
        const QColor canvas = sheetStyle::color(sheetStyle::Color::canvas);
        if (palette().color(QPalette::Window) != canvas) {
            QPalette palette = this->palette();
            palette.setColor(QPalette::Window, canvas);
            setPalette(palette);
        }
        restyle();
    }
}

} // namespace quorvel
