/*
 * Resolves symbol names through a fixed table of name and theme-icon pairs, and builds icons
 * either from the desktop icon theme or from bundled SVGs painted by a custom icon engine. The
 * engine renders the SVG, floods it with the tint using SourceIn so only the drawn shape keeps
 * colour, and caches each result in QPixmapCache under path, size, ratio and colour. Every public
 * entry point goes through entry(), so an unknown name throws std::out_of_range before any icon or
 * property is set. The Qt resource holding the drawings is registered on the first call to
 * resourcePath.
 */
#include "app/theme/Symbols.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>

// The drawings live in this static library; nothing else would pull their resource in.
static void initializeSymbolResources() {
    // Q_INIT_RESOURCE is kept outside any namespace, as Qt requires, and registers the compiled
    // resource named symbols.
    Q_INIT_RESOURCE(symbols);
}

namespace quorvel {

namespace {

// Searched in this order, and the first matching name wins. An empty themeName makes icon() always
// use the bundled drawing. A new symbol needs a row here, a larger array length, and a drawing at
// the path resourcePath builds.
constexpr std::array<Symbols::Entry, 47> entries{{
    {"lock.shield", "security-high"},
    {"touchid", ""},
    {"lock.fill", "system-lock-screen"},
    {"lock.open.fill", ""},
    {"lock.open", ""},
    {"arrow.down.to.line", "go-bottom"},
    {"arrow.up.to.line", "go-top"},
    {"arrow.clockwise", "view-refresh"},
    {"arrow.counterclockwise", "document-revert"},
    {"person.2", "emblem-shared"},
    {"ellipsis", ""},
    {"ellipsis.circle", ""},
    {"plus", "list-add"},
    {"doc.on.doc", "edit-copy"},
    {"magnifyingglass", "edit-find"},
    {"doc.text.magnifyingglass", "edit-find"},
    {"xmark", "process-stop"},
    {"xmark.circle", "edit-clear"},
    {"xmark.circle.fill", "edit-clear"},
    {"line.3.horizontal.decrease.circle", ""},
    {"minus.circle", "list-remove"},
    // key, key.fill and touchid would all be dialog-password, yet must look different.
    {"key", ""},
    {"key.fill", ""},
    {"key.slash", ""},
    {"checkmark", "emblem-default"},
    {"checkmark.circle", "emblem-default"},
    {"checkmark.square", "edit-select-all"},
    {"square", ""},
    {"checkmark.shield", "security-high"},
    {"xmark.shield", "security-low"},
    {"exclamationmark.triangle", "dialog-warning"},
    {"trash", "edit-delete"},
    {"pencil", "accessories-text-editor"},
    {"sidebar.right", ""},
    {"pin.fill", "emblem-favorite"},
    {"iphone", "phone"},
    {"curlybraces", "text-x-script"},
    {"icloud", "network-server"},
    {"display", "video-display"},
    {"cylinder.split.1x2", "drive-harddisk"},
    {"globe", "applications-internet"},
    {"folder", "folder"},
    {"folder.badge.plus", "folder-new"},
    {"tray.and.arrow.down", "document-open"},
    {"clock", "appointment-soon"},
    {"scope", ""},
    {"textformat", "insert-text"},
}};

// A string_view need not be null-terminated, so its length is passed explicitly and the bytes are
// read as UTF-8.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Paints a bundled drawing as a silhouette in one colour, asked for at every paint, so an icon made once
// follows the appearance.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString path, Symbols::Tint tint) : path_(std::move(path)), tint_(tint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Renders at the target device's pixel ratio, so a 16-pixel box on a ratio-2 screen gets a
        // 32-pixel render; with no device the ratio is 1.
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, render(rect.size(), ratio, mode));
    }

    // pixmap() has no device to ask, so it renders at ratio 1.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return render(size, 1.0, mode);
    }

    // The copy keeps the path and the tint; the returned engine is released to the caller, which
    // owns it.
    QIconEngine* clone() const override { return std::make_unique<SymbolIconEngine>(*this).release(); }

    QString key() const override { return QStringLiteral("quorvel-symbol"); }

private:
    // Table cells paint the same few symbols thousands of times: each drawing is rendered once per size,
    // colour and pixel ratio, and a theme switch (a new colour) renders it anew.
    QPixmap render(const QSize& size, qreal ratio, QIcon::Mode mode) const {
        // A theme colour is read at every render, so the same QIcon draws the dark variant after
        // an appearance switch; a fixed QColor never changes.
        QColor color = std::holds_alternative<EnvColor>(tint_) ? EnvTheme::color(std::get<EnvColor>(tint_))
                                                               : std::get<QColor>(tint_);
        // An opaque tint drawn disabled gets alpha 0.35.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.35F);
        // The colour enters the key as eight hex digits of ARGB, so a theme switch or the disabled
        // fade gives a new key instead of returning a stale pixmap.
        const QString cacheKey = QStringLiteral("quorvel-symbol:%1:%2x%3@%4:%5")
                                     .arg(path_)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(ratio)
                                     .arg(color.rgba(), 8, 16, QLatin1Char('0'));
        QPixmap pixmap;
        if (QPixmapCache::find(cacheKey, &pixmap))
            return pixmap;
        // The pixmap is sized in device pixels and tagged with the ratio, so the painter below
        // works in logical units: 16x16 at ratio 2 gives a 32x32 pixmap painted through a 16x16
        // logical box.
        pixmap = QPixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        // An empty size skips the drawing, but the transparent pixmap is still cached and
        // returned.
        if (!size.isEmpty()) {
            QSvgRenderer renderer(path_);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            // Square drawings, centred in whatever box they are given.
            const int side = qMin(size.width(), size.height());
            // A 20x16 box gives side 16 and a square at (2, 0).
            const QRectF box((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side);
            renderer.render(&painter, box);
            // SourceIn keeps the fill only where the SVG left coverage, scaled by it, so any
            // colours in the drawing itself are replaced by the tint.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), color);
        }
        // The cache may evict entries at any time; a later miss only renders the drawing again.
        QPixmapCache::insert(cacheKey, pixmap);
        return pixmap;
    }

    QString path_;
    Symbols::Tint tint_;
};

} // namespace

std::span<const Symbols::Entry> Symbols::table() {
    return entries;
}

// The comparison is exact and case-sensitive.
const Symbols::Entry& Symbols::entry(std::string_view symbol) {
    for (const Entry& candidate : entries) {
        if (candidate.symbol == symbol)
            return candidate;
    }
    throw std::out_of_range("No symbol named " + std::string(symbol));
}

QString Symbols::resourcePath(std::string_view symbol) {
    // A function-local static runs the resource registration exactly once, and thread-safely under
    // the language's rules for such statics, before the first path is built.
    static const bool initialized = (initializeSymbolResources(), true);
    (void)initialized;
    // entry() validates the name first, so for example "plus" gives ":/symbols/plus.svg" and an
    // unknown name throws.
    return QStringLiteral(":/symbols/") + toQString(entry(symbol).symbol) + QStringLiteral(".svg");
}

QIcon Symbols::icon(std::string_view symbol) {
    const Entry& found = entry(symbol);
    // A row with no theme name, and a theme that lacks the icon, both fall back to the bundled
    // drawing in the ink colour.
    if (!found.themeName.empty()) {
        const QString themeName = toQString(found.themeName);
        if (QIcon::hasThemeIcon(themeName))
            return QIcon::fromTheme(themeName);
    }
    return tinted(symbol, EnvColor::ink);
}

QIcon Symbols::tinted(std::string_view symbol, Tint tint) {
    // resourcePath throws for an unknown name before the engine is created.
    return QIcon(std::make_unique<SymbolIconEngine>(resourcePath(symbol), tint).release()); // QIcon owns it
}

void Symbols::apply(QAbstractButton& button, std::string_view symbol, std::optional<Tint> tint) {
    button.setIcon(tint ? tinted(symbol, *tint) : icon(symbol));
    mark(button, symbol);
}

void Symbols::apply(QAction& action, std::string_view symbol, std::optional<Tint> tint) {
    action.setIcon(tint ? tinted(symbol, *tint) : icon(symbol));
    mark(action, symbol);
}

// The table's name is stored as a QString, set even when the icon comes from the desktop theme, so
// tests see the same name either way.
void Symbols::mark(QObject& object, std::string_view symbol) {
    object.setProperty("symbol", toQString(entry(symbol).symbol));
}

} // namespace quorvel
