/*
 * Builds the first-run sheet: a title row with the "Later" button, an introduction, three start
 * actions and a card for each entry of the `steps` table. The constructor lays everything out once
 * and then only forwards clicks: each button's clicked signal is wired to one of the dialog's own
 * signals, and the sheet's close request goes to `dismissRequested` as "Later" does.
 * Colour-dependent style sheets are registered with `styles()` so they can be rebuilt when the
 * appearance changes; the card helper takes the same styles object for that reason.
 */
#include "app/sheets/WelcomeTutorialDialog.hpp"

#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/SheetChrome.hpp"
#include "app/widgets/Style.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

using style::Font;

namespace {

// One card's content: a symbol name for `symbolLabel` and two source strings that are translated
// only when the card is built.
struct TutorialStep {
    std::string_view icon;
    const char* title;
    const char* text;
};

// QT_TRANSLATE_NOOP only marks these strings for extraction under the dialog's context; stepCard
// translates them with WelcomeTutorialDialog::tr, which uses that same context, so the two must
// stay in step. Cards appear in table order.
constexpr TutorialStep steps[] = {
    {"folder.badge.plus", QT_TRANSLATE_NOOP("WelcomeTutorialDialog", "Approve folders"),
     QT_TRANSLATE_NOOP("WelcomeTutorialDialog",
                       "Choose any directory you want Quorvel to scan, including Documents or Downloads.")},
    {"doc.text.magnifyingglass", QT_TRANSLATE_NOOP("WelcomeTutorialDialog", "Review scan results"),
     QT_TRANSLATE_NOOP("WelcomeTutorialDialog",
                       "Detected .env variables stay selectable before anything is imported.")},
    {"key.fill", QT_TRANSLATE_NOOP("WelcomeTutorialDialog", "Add shared API keys"),
     QT_TRANSLATE_NOOP("WelcomeTutorialDialog", "Use Add Variables to save one key or paste dotenv lines for "
                                                "services like AI, email, storage, or payments.")},
};

QWidget* stepCard(style::ThemedStyles& styles, QWidget* parent, const TutorialStep& step, int index) {
    auto* card = makeOwned<QFrame>(parent);
    // Each card gets its own name (tutorialStep1, tutorialStep2, ...) so the selector below
    // matches the frame alone; QLabel derives from QFrame, so a bare QFrame selector would also
    // paint the card's labels.
    card->setObjectName(QStringLiteral("tutorialStep%1").arg(index));
    // The lambda captures the name rather than the card and is handed to the styles object, which
    // builds the sheet from the current panel and separator colours.
    styles.sheet(card, [name = card->objectName()] {
        return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
            .arg(name, style::css(style::color(EnvColor::panel)),
                 style::css(style::withAlpha(style::color(EnvColor::separator), 0.55)));
    });
    auto* row = makeOwned<QHBoxLayout>(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    // The symbol is as tall as a title2 line, and the fixed width below makes every card's text
    // column start at the same x whatever the symbol's own width.
    const int iconSize = QFontMetrics(style::font(Font::title2)).height();
    auto* icon = sheetChrome::symbolLabel(card, step.icon, EnvColor::accent, iconSize);
    icon->setFixedWidth(36);
    // Top alignment keeps the symbol beside the title when the description wraps over several
    // lines.
    row->addWidget(icon, 0, Qt::AlignTop);
    // Stretch 1 gives the text column all the width the symbol leaves.
    auto* texts = addNestedLayout<QVBoxLayout>(row, 1);
    texts->setSpacing(4);
    auto* title = sheetChrome::plainLabel(card, WelcomeTutorialDialog::tr(step.title));
    title->setFont(style::font(Font::headline));
    sheetChrome::textColor(styles, title, EnvColor::ink);
    auto* text = sheetChrome::plainLabel(card, WelcomeTutorialDialog::tr(step.text));
    text->setWordWrap(true);
    sheetChrome::textColor(styles, text, EnvColor::muted);
    texts->addWidget(title);
    texts->addWidget(text);
    return card;
}

} // namespace

WelcomeTutorialDialog::WelcomeTutorialDialog(QWidget* parent) : SheetDialog(parent, 620, 540) {
    setObjectName("welcomeTutorial");
    setWindowTitle(tr("Quorvel"));
    auto* layout = makeOwned<QVBoxLayout>(content());
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(22);

    auto* titleRow = addNestedLayout<QHBoxLayout>(layout);
    const QFont titleFont = style::font(Font::title, QFont::Bold);
    auto* shield =
        sheetChrome::symbolLabel(this, "lock.shield", EnvColor::accent, QFontMetrics(titleFont).height());
    titleRow->addWidget(shield);
    auto* title = sheetChrome::plainLabel(this, tr("Quorvel"));
    title->setObjectName("sheetTitle");
    title->setFont(titleFont);
    sheetChrome::textColor(styles(), title, EnvColor::ink);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    auto* later = sheetChrome::plainButton(this, tr("Later"));
    later->setObjectName("laterButton");
    titleRow->addWidget(later);

    auto* intro =
        sheetChrome::plainLabel(this, tr("Start by scanning an approved folder for existing .env files, "
                                         "uploading one project, or creating a clean vault."));
    intro->setObjectName("introLabel");
    intro->setFont(style::font(Font::title3));
    intro->setWordWrap(true);
    sheetChrome::textColor(styles(), intro, EnvColor::muted);
    layout->addWidget(intro);

    auto* actions = addNestedLayout<QVBoxLayout>(layout);
    actions->setSpacing(10);
    auto* scan = sheetChrome::prominentButton(styles(), this, tr("Scan Folder for .env Files"),
                                              "doc.text.magnifyingglass", true);
    scan->setObjectName("scanFoldersButton");
    actions->addWidget(scan);
    auto* pair = addNestedLayout<QHBoxLayout>(actions);
    pair->setSpacing(10);
    auto* upload = sheetChrome::plainButton(this, tr("Upload Project"), "tray.and.arrow.down");
    upload->setObjectName("uploadProjectButton");
    auto* create = sheetChrome::plainButton(this, tr("Create Project"), "folder.badge.plus");
    create->setObjectName("createProjectButton");
    for (auto* button : {upload, create}) {
        // Expanding with equal stretch splits the row between the two buttons in halves.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A style sheet holds the palette of the moment it is set, so it is set again on every change.
        styles().sheet(button,
                       [] { return QStringLiteral("QPushButton { text-align: left; padding: 5px 10px; }"); });
        pair->addWidget(button, 1);
    }

    auto* cards = addNestedLayout<QVBoxLayout>(layout);
    cards->setSpacing(16);
    // Numbering starts at 1, so the cards are named tutorialStep1 to tutorialStep3.
    int index = 1;
    for (const auto& step : steps)
        cards->addWidget(stepCard(styles(), this, step, index++));
    layout->addStretch(1);

    disarmDefaultButtons();
    // Return means "Later" wherever the focus is; no other button takes it.
    later->setDefault(true);

    connect(later, &QPushButton::clicked, this, &WelcomeTutorialDialog::dismissRequested);
    connect(scan, &QPushButton::clicked, this, &WelcomeTutorialDialog::scanFoldersRequested);
    connect(upload, &QPushButton::clicked, this, &WelcomeTutorialDialog::uploadProjectRequested);
    connect(create, &QPushButton::clicked, this, &WelcomeTutorialDialog::createProjectRequested);
    connect(this, &SheetDialog::closeRequested, this, &WelcomeTutorialDialog::dismissRequested);
}

} // namespace quorvel
