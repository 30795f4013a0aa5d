#pragma once

#include <QFont>

namespace quorvel {

// The text styles the views name, sized relative to the application font.
enum class TextStyle { caption, body, headline, title3, title2, title, largeTitle };

class EnvFont {
public:
    // headline is always bold; `bold` makes any other style bold.
    static QFont font(TextStyle style, bool bold = false);
    // The system's fixed-pitch font at the style's size.
    static QFont monospaced(TextStyle style);
    // A size in pixels ("system font 52"), not relative to the application font.
    static QFont ofPixelSize(int pixels, QFont::Weight weight = QFont::Normal);
};

} // namespace quorvel
