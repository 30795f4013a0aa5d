#include "app/sheets/SheetStyle.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <array>
#include <utility>

namespace quorvel::sheetStyle {

namespace {

bool isDark() {
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

struct Pair {
    QColor light;
    QColor dark;
};

Pair pair(Color which) {
    switch (which) {
    case Color::accent:
        return {QColor::fromRgbF(.16f, .40f, .93f), QColor::fromRgbF(.42f, .63f, 1.0f)};
    case Color::canvas:
        return {QColor::fromRgbF(.985f, .985f, .982f), QColor::fromRgbF(.075f, .08f, .088f)};
    case Color::panel:
        return {QColor::fromRgbF(.997f, .997f, .995f), QColor::fromRgbF(.105f, .112f, .122f)};
    case Color::separator:
        return {QColor::fromRgbF(.84f, .84f, .835f), QColor::fromRgbF(.265f, .28f, .30f)};
    case Color::ink:
        return {QColor::fromRgbF(.12f, .115f, .10f), QColor::fromRgbF(.93f, .95f, .94f)};
    case Color::muted:
        return {QColor::fromRgbF(.42f, .42f, .45f), QColor::fromRgbF(.66f, .70f, .68f)};
    case Color::green:
        return {QColor::fromRgbF(.18f, .64f, .37f), QColor::fromRgbF(.39f, .86f, .57f)};
    case Color::red:
        return {QColor::fromRgbF(.82f, .20f, .22f), QColor::fromRgbF(1.0f, .44f, .46f)};
    }
    return {};
}

// Freedesktop names for the symbols of the sheets.
const char* themeName(std::string_view symbol) {
    static const std::array<std::pair<std::string_view, const char*>, 25> names = {{
        {"clock", "appointment-soon"},
        {"arrow.clockwise", "view-refresh"},
        {"lock.open", "object-unlocked"},
        {"scope", "crosshairs"},
        {"arrow.down.to.line", "go-bottom"},
        {"arrow.up.to.line", "go-top"},
        {"doc.text.magnifyingglass", "edit-find"},
        {"checkmark.shield", "security-high"},
        {"xmark.shield", "security-low"},
        {"exclamationmark.triangle", "dialog-warning"},
        {"folder.badge.plus", "folder-new"},
        {"pencil", "document-edit"},
        {"trash", "edit-delete"},
        {"key.fill", "dialog-password"},
        {"key.slash", "dialog-cancel"},
        {"folder", "folder"},
        {"checkmark", "dialog-ok"},
        {"lock.shield", "security-high"},
        {"tray.and.arrow.down", "document-open"},
        {"checkmark.square", "checkbox"},
        {"square", "draw-rectangle"},
        {"key", "dialog-password"},
        {"magnifyingglass", "edit-find"},
        {"xmark", "process-stop"},
        {"textformat", "insert-text"},
    }};
    const auto it =
        std::find_if(names.begin(), names.end(), [&](const auto& entry) { return entry.first == symbol; });
    return it == names.end() ? "image-missing" : it->second;
}

} // namespace

QColor color(Color which) {
    const auto colours = pair(which);
    return isDark() ? colours.dark : colours.light;
}

QColor tintColor(ActivityTint tint) {
    switch (tint) {
    case ActivityTint::green:
        return color(Color::green);
    case ActivityTint::accent:
        return color(Color::accent);
    case ActivityTint::red:
        return color(Color::red);
    }
    return color(Color::accent);
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0) * colour.alphaF()));
    return colour;
}

QColor quaternaryFill(double opacity) {
    return withAlpha(color(Color::ink), 0.10 * opacity);
}

QFont font(Font role, bool bold, bool semibold, bool monospaced) {
    QFont f = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
    const int base = QApplication::font().pointSize() > 0 ? QApplication::font().pointSize() : 10;
    int size = base;
    switch (role) {
    case Font::title:
        size = base + 9;
        break;
    case Font::title2:
        size = base + 4;
        break;
    case Font::title3:
        size = base + 2;
        break;
    case Font::headline:
        size = base;
        bold = true;
        break;
    case Font::body:
        break;
    case Font::caption:
        size = std::max(9, base - 3);
        break;
    case Font::caption2:
        size = std::max(8, base - 4);
        break;
    }
    f.setPointSize(size);
    if (bold)
        f.setWeight(QFont::Bold);
    else if (semibold)
        f.setWeight(QFont::DemiBold);
    return f;
}

QIcon symbol(std::string_view name, const QColor& tint) {
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeName(name)));
    if (!tint.isValid() || icon.isNull())
        return icon;
    QPixmap pixmap = icon.pixmap(QSize(32, 32));
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    painter.end();
    return QIcon(pixmap);
}

void setSymbol(QWidget* widget, std::string_view name) {
    widget->setProperty("symbol", QString::fromUtf8(name.data(), static_cast<int>(name.size())));
}

QString css(const QColor& colour) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 3));
}

} // namespace quorvel::sheetStyle
