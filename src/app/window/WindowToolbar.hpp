#pragma once

#include <QWidget>

class QPushButton;
class QToolButton;

namespace quorvel {

// The workspace's first bar: unlock, import, reload, export, share and the inspector toggle. It lies inside
// the split view, so it is inert while the window is locked; none of its buttons has a shortcut.
class WindowToolbar : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        bool isUnlocked = false;
        bool isUnlocking = false;
        bool canReload = false;
        bool hasSelectedVault = false;
    };

    explicit WindowToolbar(QWidget* parent = nullptr);
    void render(const Inputs& inputs);

signals:
    void unlockRequested();
    void importRequested();
    void reloadRequested();
    void exportRequested();
    void shareRequested();
    void inspectorToggleRequested();

private:
    QPushButton* lock_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* reload_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* share_ = nullptr;
    QToolButton* inspectorToggle_ = nullptr;
};

} // namespace quorvel
