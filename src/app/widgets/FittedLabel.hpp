#pragma once

#include "app/widgets/ElidedLabel.hpp"

#include <QLabel>
#include <QString>

namespace quorvel {

// A plain-text label that keeps to the width it is given: its text wraps, a word too long for a line broken
// anywhere, onto at most a number of lines, and is elided beyond them. When the text is cut, the tooltip
// holds it whole, so it must never be given a secret.
class FittedLabel : public QLabel {
    Q_OBJECT

public:
    FittedLabel(int maximumLines, ElidedLabel::Elision elision, QWidget* parent);

    // Use this, not setText(): text() is what is shown.
    void setFullText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();

    QString full_;
    int maximumLines_;
    ElidedLabel::Elision elision_;
};

} // namespace quorvel
