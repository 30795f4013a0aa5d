/*
 * Main window that shows only a centred plain-text status label and a window-modal error alert,
 * both following AppModel through its signals, and starts loading the model once, on the first
 * show.
 */
#include "app/window/ContentView.hpp"

#include "app/model/AppModel.hpp"

#include <QLabel>
#include <QMessageBox>
#include <QShowEvent>
#include <QTimer>

namespace quorvel {

ContentView::ContentView(AppModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
    setObjectName("contentView");
    setWindowTitle("Quorvel");
    resize(1100, 720);

    // Built in a unique_ptr and released into setCentralWidget, which takes ownership.
    auto status = std::make_unique<QLabel>();
    status->setObjectName("statusLabel");
    status->setTextFormat(Qt::PlainText);
    status->setAlignment(Qt::AlignCenter);
    status_ = status.get();
    setCentralWidget(status.release());

    auto alert = std::make_unique<QMessageBox>(this);
    alert->setObjectName("errorAlert");
    alert->setWindowTitle("Quorvel");
    alert->setTextFormat(Qt::PlainText);
    alert->setStandardButtons(QMessageBox::Ok);
    alert->setWindowModality(Qt::WindowModal);
    alert_ = alert.release();
    // However the alert is closed, the model's error is dismissed.
    connect(alert_, &QMessageBox::finished, this, [this] { model_.dismissError(); });

    const auto showStatus = [this] { status_->setText(QString::fromStdString(model_.status())); };
    connect(&model_, &AppModel::statusChanged, this, showStatus);
    showStatus();
    connect(&model_, &AppModel::errorMessageChanged, this, [this] {
        const auto& message = model_.errorMessage();
        // A cleared error does nothing here; an open alert stays open.
        if (!message)
            return;
        alert_->setText(QString::fromStdString(*message));
        // An alert already open only takes the new text.
        if (!alert_->isVisible())
            alert_->open();
    });
}

void ContentView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    // A zero-delay timer runs the load after the show event has finished; shown_ keeps later shows
    // from loading again.
    QTimer::singleShot(0, this, [this] { model_.load(); });
}

} // namespace quorvel
