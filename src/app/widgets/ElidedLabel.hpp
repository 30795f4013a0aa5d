#pragma once

#include "app/theme/EnvTheme.hpp"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace quorvel {

// Plain text limited to a number of lines, the last one elided (in the middle for paths, at the end
// otherwise). Control characters and line separators lay out as spaces, so a name from disk or a peer can
// never break the limit or be read as markup.
class ElidedLabel : public QWidget {
    Q_OBJECT

public:
    enum class Elision { middle, end };

    // Parent last, as Qt's own widgets take it.
    ElidedLabel(int maximumLines, Elision elision, QWidget* parent);
    explicit ElidedLabel(QWidget* parent) : ElidedLabel(1, Elision::end, parent) {}

    void setText(const QString& text);
    // The full text as given.
    const QString& text() const { return text_; }
    // What is drawn, joined by "\n" per line.
    QString shownText() const;
    // Whether what is drawn leaves part of the text out, at the label's width.
    bool elides() const;
    void setColor(const QColor& colour);
    // A theme colour, resolved whenever the label is drawn, so it follows the appearance.
    void setColor(EnvColor colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList layoutLines(int width) const;

    QString text_;
    QString flattened_;
    int maximumLines_;
    Elision elision_;
    QColor colour_;
    std::optional<EnvColor> themeColour_;
};

// The text with control characters and line separators as spaces, for a line that must stay one line.
QString oneLine(const QString& text);

// `text` laid out on at most `maximumLines` lines of `width` in `font`, a word too long for a line broken
// anywhere, and the last line elided; `elided` tells whether anything was left out.
struct FittedText {
    QStringList lines;
    bool elided = false;
};
FittedText fitText(const QString& text, const QFont& font, int width, int maximumLines,
                   ElidedLabel::Elision elision);

} // namespace quorvel
