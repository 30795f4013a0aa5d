#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <string>

class QLabel;

namespace quorvel {

class FittedLabel;
class SymbolView;

// One line of an inspector card: the title, and the value or, while the pointer is on a row that acts, the
// hint or the copy confirmation. The whole row is the hit area. Rows are known by their title, and the
// window keeps one hover and one copied marker for all of them. A row that acts is a button to the keyboard
// (Tab reaches it, Space or Return presses it) and to assistive tools.
class DetailRow : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString value;
        std::optional<QString> hoverText;
        std::optional<QString> copiedText;
        bool acts = false;
    };

    DetailRow(const QString& title, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    // Draws the row for the window's markers.
    void render(const Content& content, const std::optional<std::string>& hoveredRow,
                const std::optional<std::string>& copiedRow);
    // What the row shows now, and whether it is in the accent colour.
    QString shownText() const;
    bool showsFeedback() const { return feedback_; }
    bool acts() const { return acts_; }
    // What a click does: reports it when the row acts.
    void press();
    void restyle();

signals:
    void hoverChanged(bool inside);
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QLabel* titleLabel_ = nullptr;
    FittedLabel* value_ = nullptr;
    SymbolView* copy_ = nullptr;
    bool acts_ = false;
    bool feedback_ = false;
};

} // namespace quorvel
