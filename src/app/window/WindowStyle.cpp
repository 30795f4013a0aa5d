#include "app/window/WindowStyle.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <algorithm>
#include <map>
#include <string>

namespace quorvel::windowstyle {

namespace {

struct Pair {
    QColor light;
    QColor dark;
};

const Pair& pair(Color c) {
    static const std::map<Color, Pair> table{
        {Color::accent, {QColor::fromRgbF(.16f, .40f, .93f), QColor::fromRgbF(.42f, .63f, 1.0f)}},
        {Color::accentSoft, {QColor::fromRgbF(.90f, .94f, 1.0f), QColor::fromRgbF(.11f, .18f, .32f)}},
        {Color::canvas, {QColor::fromRgbF(.985f, .985f, .982f), QColor::fromRgbF(.075f, .08f, .088f)}},
        {Color::panel, {QColor::fromRgbF(.997f, .997f, .995f), QColor::fromRgbF(.105f, .112f, .122f)}},
        {Color::sidebar, {QColor::fromRgbF(.97f, .97f, .968f), QColor::fromRgbF(.12f, .126f, .136f)}},
        {Color::separator, {QColor::fromRgbF(.84f, .84f, .835f), QColor::fromRgbF(.265f, .28f, .30f)}},
        {Color::ink, {QColor::fromRgbF(.12f, .115f, .10f), QColor::fromRgbF(.93f, .95f, .94f)}},
        {Color::muted, {QColor::fromRgbF(.42f, .42f, .45f), QColor::fromRgbF(.66f, .70f, .68f)}},
        {Color::tableFill, {QColor::fromRgbF(.997f, .997f, .995f), QColor::fromRgbF(.085f, .105f, .105f)}},
        {Color::green, {QColor::fromRgbF(.18f, .64f, .37f), QColor::fromRgbF(.39f, .86f, .57f)}},
        {Color::orange, {QColor::fromRgbF(.96f, .47f, .10f), QColor::fromRgbF(1.0f, .64f, .28f)}},
        {Color::red, {QColor::fromRgbF(.82f, .20f, .22f), QColor::fromRgbF(1.0f, .44f, .46f)}},
        {Color::purple, {QColor(175, 82, 222), QColor(191, 90, 242)}},
    };
    return table.at(c);
}

bool isDark() {
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

QString freedesktopName(std::string_view symbol) {
    static const std::map<std::string_view, const char*> names{
        {"lock.shield", "security-high"},
        {"touchid", "dialog-password"},
        {"lock.fill", "system-lock-screen"},
        {"lock.open.fill", "object-unlocked"},
        {"arrow.down.to.line", "go-bottom"},
        {"arrow.clockwise", "view-refresh"},
        {"arrow.up.to.line", "go-top"},
        {"person.2", "emblem-shared"},
        {"ellipsis.circle", "view-more-horizontal"},
        {"ellipsis", "view-more-horizontal"},
        {"plus", "list-add"},
        {"doc.on.doc", "edit-copy"},
        {"magnifyingglass", "edit-find"},
        {"xmark.circle.fill", "edit-clear"},
        {"line.3.horizontal.decrease.circle", "view-filter"},
        {"minus.circle", "list-remove"},
        {"key", "dialog-password"},
        {"key.fill", "dialog-password"},
        {"pencil", "document-edit"},
        {"trash", "edit-delete"},
        {"pin.fill", "window-pin"},
        {"iphone", "phone"},
        {"curlybraces", "text-x-script"},
        {"icloud", "network-server"},
        {"display", "video-display"},
        {"cylinder.split.1x2", "drive-harddisk"},
        {"globe", "applications-internet"},
        {"folder.badge.plus", "folder-new"},
        {"tray.and.arrow.down", "document-open"},
        {"sidebar.right", "sidebar-show-right"},
    };
    const auto found = names.find(symbol);
    return found == names.end() ? QString() : QString::fromLatin1(found->second);
}

} // namespace

QColor color(Color c, qreal opacity) {
    QColor resolved = isDark() ? pair(c).dark : pair(c).light;
    resolved.setAlphaF(float(opacity));
    return resolved;
}

QColor color(BadgeTint tint, qreal opacity) {
    switch (tint) {
    case BadgeTint::ink:
        return color(Color::ink, opacity);
    case BadgeTint::green:
        return color(Color::green, opacity);
    case BadgeTint::purple:
        return color(Color::purple, opacity);
    case BadgeTint::orange:
        return color(Color::orange, opacity);
    case BadgeTint::accent:
        return color(Color::accent, opacity);
    case BadgeTint::red:
        return color(Color::red, opacity);
    case BadgeTint::muted:
        return color(Color::muted, opacity);
    }
    return color(Color::muted, opacity);
}

QFont font(Text style, QFont::Weight weight, bool monospaced) {
    QFont base = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
    const int size = QApplication::font().pointSize() > 0 ? QApplication::font().pointSize() : 10;
    int points = size;
    switch (style) {
    case Text::body:
        break;
    case Text::caption:
        points = std::max(9, size - 3);
        break;
    case Text::headline:
        weight = std::max(weight, QFont::Bold);
        break;
    case Text::title3:
        points = size + 2;
        break;
    case Text::title2:
        points = size + 4;
        break;
    case Text::largeTitle:
        points = size + 13;
        break;
    }
    base.setPointSize(points);
    base.setWeight(weight);
    return base;
}

QString css(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QIcon symbol(std::string_view name, const QColor& tint) {
    QIcon icon = QIcon::fromTheme(freedesktopName(name));
    if (!tint.isValid() || icon.isNull())
        return icon;
    QPixmap pixmap = icon.pixmap(64, 64);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    painter.end();
    return QIcon(pixmap);
}

void setSymbol(QAbstractButton* button, std::string_view name, const QColor& tint) {
    button->setIcon(symbol(name, tint));
    button->setProperty("symbol", QString::fromUtf8(name.data(), qsizetype(name.size())));
}

void setSymbol(QLabel* label, std::string_view name, int size, const QColor& tint) {
    label->setPixmap(symbol(name, tint).pixmap(size, size));
    label->setProperty("symbol", QString::fromUtf8(name.data(), qsizetype(name.size())));
}

} // namespace quorvel::windowstyle
