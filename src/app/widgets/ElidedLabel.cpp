/*
 * Draws plain text in at most a set number of lines and elides the last one. setText stores the
 * text and a copy flattened by oneLine. Every measurement and each paint calls fitText on that
 * copy at the width in question, so nothing is cached between layout and painting. heightForWidth
 * lets a layout give the label as many lines as fitText yields at the offered width.
 */
#include "app/widgets/ElidedLabel.hpp"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace quorvel {

QString oneLine(const QString& text) {
    QString flat = text;
    for (auto& c : flat)
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029) ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return flat;
}

ElidedLabel::ElidedLabel(int maximumLines, Elision elision, QWidget* parent)
    : QWidget(parent), maximumLines_(std::max(1, maximumLines)), elision_(elision) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    flattened_ = oneLine(text);
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor& colour) {
    colour_ = colour;
    themeColour_.reset();
    update();
}

void ElidedLabel::setColor(EnvColor colour) {
    themeColour_ = colour;
    update();
}

FittedText fitText(const QString& text, const QFont& font, int width, int maximumLines,
                   ElidedLabel::Elision elision) {
    FittedText fitted;
    // With no width or no text there are no lines and no elision, yet heightForWidth and sizeHint
    // still reserve one line.
    if (width <= 0 || text.isEmpty())
        return fitted;
    const QFontMetrics metrics(font);
    const Qt::TextElideMode mode = elision == ElidedLabel::Elision::middle ? Qt::ElideMiddle : Qt::ElideRight;
    const auto elide = [&](const QString& rest) {
        QString shown = metrics.elidedText(rest, mode, width);
        fitted.elided = shown != rest;
        fitted.lines << std::move(shown);
    };
    if (maximumLines <= 1) {
        elide(text);
        return fitted;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Once all lines but one are filled, all text from this line's start is elided onto the
        // last line. With three lines, for example, two wrapped lines are kept and everything
        // after them goes through elidedText.
        if (fitted.lines.size() == maximumLines - 1) {
            elide(text.mid(line.textStart()));
            break;
        }
        // Trimmed, so the spaces at a break are not drawn at a line's edges.
        fitted.lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return fitted;
}

QStringList ElidedLabel::layoutLines(int width) const {
    return fitText(flattened_, font(), width, maximumLines_, elision_).lines;
}

QString ElidedLabel::shownText() const {
    return layoutLines(width()).join(QLatin1Char('\n'));
}

bool ElidedLabel::elides() const {
    return fitText(flattened_, font(), width(), maximumLines_, elision_).elided;
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    // Lines are counted at the current width but never below 200, so a label not yet laid out does
    // not ask for many narrow lines.
    const int lines = std::max<qsizetype>(
        1, std::min<qsizetype>(maximumLines_, layoutLines(std::max(width(), 200)).size()));
    // The exact advance, rounded up: rounded to the nearest, a text could be elided at its own width.
    const int advance = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(flattened_)));
    // The width asked for is capped at 400 pixels.
    return {std::min(advance, 400), metrics.lineSpacing() * static_cast<int>(lines)};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // Room for three ellipsis characters on one line is the narrowest size the label reports.
    return {metrics.horizontalAdvance(QStringLiteral("\u2026")) * 3, metrics.lineSpacing()};
}

int ElidedLabel::heightForWidth(int width) const {
    const QFontMetrics metrics(font());
    const auto lines = std::max<qsizetype>(1, layoutLines(width).size());
    return metrics.lineSpacing() * static_cast<int>(lines);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    // A theme colour wins over an explicit colour, which wins over the palette's window text;
    // setColor with a QColor clears the theme colour.
    painter.setPen(themeColour_        ? EnvTheme::color(*themeColour_)
                   : colour_.isValid() ? colour_
                                       : palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    int y = 0;
    for (const auto& line : layoutLines(width())) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A font change alters every measurement, so the layout must ask again, while a palette change
    // only needs a repaint.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    else if (event->type() == QEvent::ApplicationPaletteChange)
        update();
}

} // namespace quorvel
