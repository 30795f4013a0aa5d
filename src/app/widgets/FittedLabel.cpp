#include "app/widgets/FittedLabel.hpp"

#include <QEvent>

namespace quorvel {

FittedLabel::FittedLabel(int maximumLines, ElidedLabel::Elision elision, QWidget* parent)
    : QLabel(parent), maximumLines_(maximumLines), elision_(elision) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // The width comes from the layout, never from the text: a long key must not widen its column.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void FittedLabel::setFullText(const QString& text) {
    if (text == full_)
        return;
    full_ = text;
    fit();
}

void FittedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void FittedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

void FittedLabel::fit() {
    // A pixel of slack: the label lays the lines out again, and a line that fits must not wrap there.
    const FittedText fitted =
        fitText(oneLine(full_), font(), contentsRect().width() - 1, maximumLines_, elision_);
    // Before the first layout there is no width yet: the whole text, until the layout gives one.
    const QString shown = fitted.lines.isEmpty() ? full_ : fitted.lines.join(QLatin1Char('\n'));
    if (text() != shown)
        setText(shown);
    const QString tip = fitted.elided ? full_ : QString();
    if (toolTip() != tip)
        setToolTip(tip);
}

} // namespace quorvel
