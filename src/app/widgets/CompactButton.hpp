#pragma once

#include <QPushButton>

namespace quorvel {

// A push button that can draw its icon alone, for a row that has no room for its title. The title stays its
// text and its accessible name, and shows as its tooltip while it is hidden (unless it has a tooltip of its
// own).
class CompactButton : public QPushButton {
    Q_OBJECT

public:
    explicit CompactButton(const QString& title, QWidget* parent = nullptr);

    void setCompact(bool compact);
    bool isCompact() const { return compact_; }
    // Its size with the title shown, however it is drawn now.
    QSize titledSizeHint() const { return QPushButton::sizeHint(); }
    QSize sizeHint() const override;
    // The icon alone: a row may always shrink it that far.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QSize iconOnlySizeHint() const;

    bool compact_ = false;
};

} // namespace quorvel
