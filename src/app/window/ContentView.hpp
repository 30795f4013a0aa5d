#pragma once

#include <QMainWindow>

class QLabel;
class QMessageBox;

namespace quorvel {

class AppModel;

// The main window. For now it shows the status line and the alert; its panes come later.
class ContentView : public QMainWindow {
    Q_OBJECT

public:
    explicit ContentView(AppModel& model, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppModel& model_;
    QLabel* status_ = nullptr;
    QMessageBox* alert_ = nullptr;
    bool shown_ = false;
};

} // namespace quorvel
