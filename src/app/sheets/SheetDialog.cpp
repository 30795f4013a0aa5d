#include "app/sheets/SheetDialog.hpp"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace quorvel {

SheetDialog::SheetDialog(QWidget* parent, int width, int height) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    setFixedSize(width, height);
    styles_.fill(this, EnvColor::canvas);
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
    emit closeRequested();
    // The host closes the sheet in answer: then the close goes through, so a quit that closes every window
    // is never refused here.
    event->setAccepted(isHidden());
}

void SheetDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    const auto type = event->type();
    // The canvas fill sets the sheet's own palette, which comes back here as a palette change.
    if ((type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange) && !restyling_) {
        restyling_ = true;
        styles_.apply();
        restyle();
        restyling_ = false;
    }
}

} // namespace quorvel
