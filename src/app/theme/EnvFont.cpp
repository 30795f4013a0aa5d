/*
 * Derives fonts from the application font. pointSize maps each text style to a point size offset
 * from the application's size, font() and monospaced() apply that size to the application font or
 * the system fixed-pitch font, and ofPixelSize() bypasses the mapping entirely.
 */
#include "app/theme/EnvFont.hpp"

#include <QApplication>
#include <QFontDatabase>

namespace quorvel {

namespace {

qreal pointSize(TextStyle style) {
    const QFont base = QApplication::font();
    // A base font set in pixels reports a point size of -1, so it falls back to 10; with base 10,
    // caption gives max(7, 9) = 9, title3 12, title 19 and largeTitle 23.
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
    switch (style) {
    case TextStyle::caption:
        return qMax(size - 3.0, 9.0);
    case TextStyle::body:
    case TextStyle::headline:
        return size;
    case TextStyle::title3:
        return size + 2.0;
    case TextStyle::title2:
        return size + 4.0;
    case TextStyle::title:
        return size + 9.0;
    case TextStyle::largeTitle:
        return size + 13.0;
    }
    // Reached only for a value outside the enumerators; it falls back to the base size.
    return size;
}

} // namespace

QFont EnvFont::font(TextStyle style, bool bold) {
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize(style));
    font.setBold(bold || style == TextStyle::headline);
    return font;
}

QFont EnvFont::monospaced(TextStyle style) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(pointSize(style));
    return font;
}

QFont EnvFont::ofPixelSize(int pixels, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace quorvel
