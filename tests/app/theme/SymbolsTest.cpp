#include "app/theme/Symbols.hpp"

#include "app/support/Screenshots.hpp"
#include "app/theme/AppearanceWatcher.hpp"
#include "app/theme/EnvTheme.hpp"
#include "app/theme/SymbolView.hpp"

#include <QAction>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QPushButton>
#include <QSvgRenderer>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <string>

namespace quorvel {
namespace {

// The most frequent opaque colour of an icon drawn at 32 pixels, and how many pixels are drawn at all.
struct Drawn {
    QColor color;
    int opaquePixels = 0;
};

Drawn draw(const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    Drawn drawn;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 255) {
                ++drawn.opaquePixels;
                drawn.color = pixel;
            }
        }
    }
    return drawn;
}

TEST(Symbols, EverySymbolHasItsOwnValidDrawing) {
    std::set<std::string_view> names;
    std::set<QByteArray> drawings;
    for (const Symbols::Entry& entry : Symbols::table()) {
        SCOPED_TRACE(std::string(entry.symbol));
        EXPECT_TRUE(names.insert(entry.symbol).second) << "listed twice";
        QFile file(Symbols::resourcePath(entry.symbol));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray svg = file.readAll();
        EXPECT_TRUE(drawings.insert(svg).second) << "same drawing as another symbol";
        EXPECT_TRUE(QSvgRenderer(svg).isValid());
        EXPECT_GT(draw(Symbols::tinted(entry.symbol, EnvColor::ink)).opaquePixels, 20);
    }
}

TEST(Symbols, EverySymbolResolvesToAnIconInBothAppearances) {
    AppearanceWatcher watcher;
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        watcher.forceAppearance(appearance);
        for (const Symbols::Entry& entry : Symbols::table()) {
            SCOPED_TRACE(std::string(entry.symbol));
            const QIcon icon = Symbols::icon(entry.symbol);
            ASSERT_FALSE(icon.isNull());
            EXPECT_FALSE(icon.pixmap(QSize(16, 16)).isNull());
            EXPECT_FALSE(Symbols::tinted(entry.symbol, EnvColor::accent).isNull());
        }
    }
}

TEST(Symbols, SheetOfEveryDrawing) {
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    auto* grid = std::make_unique<QGridLayout>(&sheet).release();
    int index = 0;
    for (const Symbols::Entry& entry : Symbols::table()) {
        auto view = std::make_unique<SymbolView>(entry.symbol, EnvColor::ink, 24, &sheet);
        view->setToolTip(QString::fromUtf8(entry.symbol.data(), qsizetype(entry.symbol.size())));
        grid->addWidget(view.release(), index / 8, index % 8);
        ++index;
    }
    sheet.resize(8 * 40, 6 * 40);
    saveScreenshot(sheet, "symbols");
}

TEST(Symbols, AnUnknownNameIsAnError) {
    EXPECT_THROW(Symbols::icon("lock.shield.fill"), std::out_of_range);
}

TEST(Symbols, TintIsResolvedAtEveryPaintSoIconsFollowTheAppearance) {
    AppearanceWatcher watcher;
    const QIcon icon = Symbols::tinted("trash", EnvColor::red);
    EXPECT_EQ(draw(icon).color.rgb(), EnvTheme::color(EnvColor::red, Appearance::light).rgb());
    watcher.forceAppearance(Appearance::dark);
    EXPECT_EQ(draw(icon).color.rgb(), EnvTheme::color(EnvColor::red, Appearance::dark).rgb());

    const QColor purple(175, 82, 222);
    EXPECT_EQ(draw(Symbols::tinted("icloud", purple)).color, purple);
}

// Cells make a fresh icon for every paint; the drawing behind it is rendered once per size, colour and
// pixel ratio.
TEST(Symbols, ADrawingIsRenderedOncePerSizeColourAndPixelRatio) {
    AppearanceWatcher watcher;
    const auto drawn = [](const QSize& size, qreal ratio = 1.0) {
        return Symbols::tinted("key", EnvColor::muted).pixmap(size, ratio).cacheKey();
    };
    const qint64 first = drawn(QSize(16, 16));
    EXPECT_EQ(drawn(QSize(16, 16)), first);
    EXPECT_NE(drawn(QSize(20, 20)), first);
    EXPECT_NE(drawn(QSize(16, 16), 2.0), first);
    EXPECT_NE(Symbols::tinted("key", EnvColor::red).pixmap(QSize(16, 16)).cacheKey(), first);

    watcher.forceAppearance(Appearance::dark);
    const qint64 dark = drawn(QSize(16, 16));
    EXPECT_NE(dark, first);
    EXPECT_EQ(drawn(QSize(16, 16)), dark);
    EXPECT_EQ(draw(Symbols::tinted("key", EnvColor::muted)).color.rgb(),
              EnvTheme::color(EnvColor::muted, Appearance::dark).rgb());

    // A disabled button shows a fainter drawing, kept apart from the normal one.
    const QIcon icon = Symbols::tinted("key", EnvColor::muted);
    EXPECT_NE(icon.pixmap(QSize(16, 16), QIcon::Disabled).cacheKey(), dark);
}

TEST(Symbols, WithoutAThemeIconTheBundledDrawingIsShownInInk) {
    QIcon::setThemeName("no-such-theme");
    EXPECT_EQ(draw(Symbols::icon("plus")).color.rgb(), EnvTheme::color(EnvColor::ink).rgb());
    // These would share one theme icon, so they always use their own drawings.
    for (const char* symbol : {"key", "key.fill", "touchid"})
        EXPECT_TRUE(Symbols::entry(symbol).themeName.empty()) << symbol;
}

TEST(Symbols, WidgetsAndActionsCarryTheirSymbolName) {
    QPushButton button;
    Symbols::apply(button, "doc.on.doc", EnvColor::accent);
    EXPECT_EQ(button.property("symbol").toString(), "doc.on.doc");
    EXPECT_FALSE(button.icon().isNull());

    QAction action;
    Symbols::apply(action, "arrow.clockwise");
    EXPECT_EQ(action.property("symbol").toString(), "arrow.clockwise");

    SymbolView view("lock.shield", EnvColor::accent, 52);
    EXPECT_EQ(view.property("symbol").toString(), "lock.shield");
    EXPECT_EQ(view.sizeHint(), QSize(52, 52));
    view.setSymbol("folder");
    EXPECT_EQ(view.property("symbol").toString(), "folder");
    EXPECT_EQ(view.symbol(), "folder");
}

} // namespace
} // namespace quorvel
