#pragma once

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;

namespace quorvel {

// A checkbox without text beside labels of data: a click anywhere on the row toggles it, Space toggles the
// focused box. Data never goes into the checkbox's own text, where "&" would become a mnemonic.
class ChoiceRow : public QWidget {
    Q_OBJECT

public:
    explicit ChoiceRow(QWidget* parent);

    QCheckBox* checkBox() const { return box_; }
    // What a screen reader announces for the box, which has no text of its own: the row's data.
    void setAccessibleTexts(const QString& name, const QString& description);
    // The stack beside the box, for the row's labels.
    QVBoxLayout* texts() const { return texts_; }
    QHBoxLayout* trailing() const { return trailing_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCheckBox* box_ = nullptr;
    QVBoxLayout* texts_ = nullptr;
    QHBoxLayout* trailing_ = nullptr;
};

} // namespace quorvel
