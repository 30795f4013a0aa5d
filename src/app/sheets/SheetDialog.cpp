#include "app/sheets/SheetDialog.hpp"

#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/Scrolling.hpp"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

SheetDialog::SheetDialog(QWidget* parent, int width, int height) : QDialog(parent), designed_(width, height) {
    setWindowModality(Qt::WindowModal);
    styles_.fill(this, EnvColor::canvas);
    frame_ = makeOwned<QVBoxLayout>(static_cast<QWidget*>(this));
    frame_->setContentsMargins(0, 0, 0, 0);
    frame_->setSpacing(0);
    scroll_ = makeOwned<QScrollArea>(static_cast<QWidget*>(this));
    scroll_->setObjectName("sheetScrollArea");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // A frame, not a control: Tab goes through the content, which scrolls to the focused control.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = makeOwned<QWidget>(static_cast<QWidget*>(scroll_));
    content_->setObjectName("sheetContent");
    content_->setAutoFillBackground(false);
    scroll_->setWidget(content_);
    frame_->addWidget(scroll_, 1);
    // The control the focus reaches is shown whole, inside a list of the content first: the scroll area by
    // itself shows only a list's current row.
    scrolling::revealFocused(*scroll_);
    fitToScreen();
}

QHBoxLayout* SheetDialog::addFooter(const QMargins& margins) {
    auto* footer = addNestedLayout<QHBoxLayout>(frame_);
    footer->setContentsMargins(margins);
    return footer;
}

void SheetDialog::fitToScreen() {
    const QWidget* host = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    const QScreen* where = host != nullptr ? host->screen() : screen();
    QSize room = where != nullptr ? where->availableGeometry().size() : designed_;
    // The window manager frames the sheet as it frames the main window: its title bar needs room too.
    if (host != nullptr && host->isVisible())
        room -= host->frameGeometry().size() - host->geometry().size();
    setFixedSize(designed_.boundedTo(room).expandedTo(minimumSizeHint()));
}

void SheetDialog::setVisible(bool visible) {
    // The first fit came before the content, knowing nothing of what the buttons need; and the host may
    // be on another screen by now.
    if (visible)
        fitToScreen();
    QDialog::setVisible(visible);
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
