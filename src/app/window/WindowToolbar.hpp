#pragma once

#include <QWidget>
#include <array>

class QToolButton;

namespace quorvel {

class CompactButton;

// The workspace's first bar: unlock, import, reload, export, share and the inspector toggle. It lies inside
// the split view, so it is inert while the window is locked; none of its buttons has a shortcut. Where the
// row is too short for their titles, the buttons show their icons alone.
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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::array<CompactButton*, 5> buttons() const;

    CompactButton* lock_ = nullptr;
    CompactButton* import_ = nullptr;
    CompactButton* reload_ = nullptr;
    CompactButton* export_ = nullptr;
    CompactButton* share_ = nullptr;
    QToolButton* inspectorToggle_ = nullptr;
};

} // namespace quorvel
