#include "ComposersFixture.hpp"
#include "app/support/Screenshots.hpp"
#include "app/theme/EnvTheme.hpp"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <functional>

namespace quorvel::testing {
namespace {

class AppearanceTest : public ComposersFixture {
protected:
    AppearanceTest() {
        model->setSelectedVaultID(seeded.alpha);
        model->setSelectedVariableID(seeded.alphaFirst);
        enterEditMode();
        click("pasteModeSegment");
    }

    struct Sample {
        const char* widget;
        // Where to look, from the widget's size: a spot of background, clear of text and borders.
        std::function<QPoint(QSize)> at;
        EnvColor color;
    };

    // Every sample shows its theme colour of `appearance`, within rounding.
    void expectColours(Appearance appearance) {
        const std::vector<Sample> samples{
            {"addVariableBar", [](QSize) { return QPoint(3, 3); }, EnvColor::canvas},
            {"pasteEditor", [](QSize s) { return QPoint(s.width() / 2, 3); }, EnvColor::panel},
            {"scopeField", [](QSize s) { return QPoint(3, s.height() / 2); }, EnvColor::panel},
            {"pasteModeSegment", [](QSize s) { return QPoint(4, s.height() / 2); }, EnvColor::accentSoft},
            {"singleModeSegment", [](QSize s) { return QPoint(4, s.height() / 2); }, EnvColor::panel},
            {"inspectorContent", [](QSize s) { return QPoint(s.width() - 3, s.height() - 3); },
             EnvColor::canvas},
            {"detailCard", [](QSize s) { return QPoint(s.width() - 4, s.height() / 2); }, EnvColor::panel},
            {"variableBadge", [](QSize s) { return QPoint(s.width() / 2, 6); }, EnvColor::accentSoft},
            {"editVariableBox", [](QSize s) { return QPoint(s.width() / 2, s.height() - 3); },
             EnvColor::panel},
            {"collapsedInspector", [](QSize s) { return QPoint(3, s.height() - 3); }, EnvColor::canvas},
        };
        for (const Sample& sample : samples) {
            SCOPED_TRACE(sample.widget);
            auto* widget = find<QWidget>(sample.widget);
            ASSERT_NE(widget, nullptr);
            widget->ensurePolished();
            const QPoint at = sample.at(widget->size());
            const QColor seen = widget->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0);
            const QColor wanted = EnvTheme::color(sample.color, appearance);
            EXPECT_LE(std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green()) +
                          std::abs(seen.blue() - wanted.blue()),
                      6)
                << "seen " << seen.name().toStdString() << ", wanted " << wanted.name().toStdString();
        }
    }
};

// The window is built in the light appearance and switched while open, to dark and back: a pane that took
// its colours only when it was built would keep the old ones.
TEST_F(AppearanceTest, EveryPaneFollowsAChangeOfAppearanceWhileTheWindowIsOpen) {
    expectColours(Appearance::light);
    {
        const ScopedAppearance dark(Appearance::dark);
        settle();
        expectColours(Appearance::dark);
    }
    settle();
    expectColours(Appearance::light);
}

// The inspector's date fits the room beside its title instead of wrapping.
TEST_F(AppearanceTest, TheModifiedDateStandsOnOneLine) {
    auto* value = find<QWidget>("modifiedDetailRow")->findChild<QLabel*>("detailValue");
    ASSERT_NE(value, nullptr);
    ASSERT_FALSE(value->text().isEmpty());
    EXPECT_LT(value->height(), 2 * value->fontMetrics().lineSpacing());
    EXPECT_TRUE(value->isVisibleTo(window.get()));
}

} // namespace
} // namespace quorvel::testing
