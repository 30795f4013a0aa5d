/*
 * Builds the inspector's activity panel: a fixed header (clock symbol, title, refresh button) over
 * a sections widget that lists approvals and history. setInputs compares what it is handed with
 * what is shown, and only on a difference does rebuild() build a whole new sections widget, swap
 * it into the layout and retire the old one. Colours live in two ThemedStyles sets: styles_ holds
 * the header's and is filled once in the constructor, while rowStyles_ holds the rows' and starts
 * empty on each rebuild. changeEvent applies both again when the palette changes.
 */
#include "app/window/ActivityPanelWidget.hpp"

#include "app/logic/ActivityTexts.hpp"
#include "app/logic/DateText.hpp"
#include "app/widgets/ElidedLabel.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/SheetChrome.hpp"
#include "app/widgets/Style.hpp"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

using style::Font;

namespace {

// Makes a label of at most `lines` lines, elided at the end, in the given font and theme colour,
// owned by `parent`.
ElidedLabel* line(QWidget* parent, const std::string& text, QFont font, EnvColor colour, int lines) {
    auto* label = makeOwned<ElidedLabel>(parent, lines, ElidedLabel::Elision::end);
    label->setFont(font);
    label->setColor(colour);
    label->setText(qtText::toQString(text));
    return label;
}

QLabel* sectionTitle(style::ThemedStyles& styles, QWidget* parent, const QString& title) {
    auto* label = sheetChrome::caption(styles, parent, title);
    // The translated title is compared with tr("Approvals"), so any other title, here only
    // "History", gets the object name "historyTitle".
    label->setObjectName(title == ActivityPanelWidget::tr("Approvals") ? "approvalsTitle" : "historyTitle");
    return label;
}

// A bordered card: the subject's symbol and title on one line, the expiry line under them, and a
// two-line monospaced detail only when approvalDetail yields one.
QWidget* grantRow(style::ThemedStyles& styles, QWidget* parent, const AuthorizationGrant& grant,
                  const DateText& dates) {
    auto* row = makeOwned<QFrame>(parent);
    row->setObjectName("grantRow");
    // The builder is stored and run again on every apply(), so the panel and separator colours are
    // looked up afresh each time.
    styles.sheet(row, [] {
        return QStringLiteral("QFrame#grantRow { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(style::css(style::color(EnvColor::panel)),
                 style::css(style::withAlpha(style::color(EnvColor::separator), 0.45)));
    });
    auto* layout = makeOwned<QVBoxLayout>(static_cast<QWidget*>(row));
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);
    auto* first = addNestedLayout<QHBoxLayout>(layout);
    first->setSpacing(8);
    auto* icon = sheetChrome::symbolLabel(row, grantSymbol(grant.subject), EnvColor::accent, 14);
    icon->setObjectName("grantIcon");
    icon->setFixedWidth(18);
    first->addWidget(icon);
    auto* title = line(row, approvalTitle(grant.subject), style::font(Font::caption, QFont::DemiBold),
                       EnvColor::ink, 1);
    title->setObjectName("grantTitle");
    first->addWidget(title, 1);
    auto* expiry =
        line(row, dates.expiryLine(grant.expiresAt), style::font(Font::caption2), EnvColor::muted, 1);
    expiry->setObjectName("grantExpiry");
    layout->addWidget(expiry);
    if (const auto detail = approvalDetail(grant.subject)) {
        auto* text = line(row, *detail, style::font(Font::caption2, QFont::Normal, true), EnvColor::muted, 2);
        text->setObjectName("grantDetail");
        layout->addWidget(text);
    }
    return row;
}

// An event row registers nothing in the row styles; its icon tint comes from the event type
// through auditTint and style::tint.
QWidget* eventRow(QWidget* parent, const AuditEvent& event, const DateText& dates) {
    auto* row = makeOwned<QWidget>(parent);
    row->setObjectName("eventRow");
    auto* layout = makeOwned<QHBoxLayout>(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(8);
    const auto symbol = auditSymbol(event.type);
    auto* icon = sheetChrome::symbolLabel(row, symbol, style::tint(auditTint(event.type)), 14);
    icon->setObjectName("eventIcon");
    icon->setFixedWidth(18);
    // Top-aligned, so a summary that wraps to two lines hangs below the icon.
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = addNestedLayout<QVBoxLayout>(layout, 1);
    texts->setSpacing(3);
    auto* summary = line(row, event.summary, style::font(Font::caption, QFont::DemiBold), EnvColor::ink, 2);
    summary->setObjectName("eventSummary");
    texts->addWidget(summary);
    auto* date =
        line(row, dates.eventDate(event.occurredAt), style::font(Font::caption2), EnvColor::muted, 1);
    date->setObjectName("eventDate");
    texts->addWidget(date);
    return row;
}

} // namespace

// A null `dates` becomes a default DateText, so dates_ is never null and the row builders can
// dereference it.
ActivityPanelWidget::ActivityPanelWidget(std::shared_ptr<const DateText> dates, QWidget* parent)
    : QWidget(parent), dates_(dates ? std::move(dates) : std::make_shared<const DateText>()) {
    setObjectName("activityPanel");
    auto* layout = makeOwned<QVBoxLayout>(static_cast<QWidget*>(this));
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(14);
    auto* header = addNestedLayout<QHBoxLayout>(layout);
    const QFont headline = style::font(Font::headline);
    header->addWidget(
        sheetChrome::symbolLabel(this, "clock", EnvColor::ink, QFontMetrics(headline).height()));
    auto* title = sheetChrome::plainLabel(this, tr("Activity"));
    title->setObjectName("activityTitle");
    title->setFont(headline);
    sheetChrome::textColor(styles_, title, EnvColor::ink);
    header->addWidget(title);
    header->addStretch(1);
    auto* refresh = makeOwned<QToolButton>(static_cast<QWidget*>(this));
    refresh->setObjectName("refreshApprovalsButton");
    refresh->setAutoRaise(true);
    refresh->setIcon(style::symbol("arrow.clockwise"));
    style::setSymbol(refresh, "arrow.clockwise");
    refresh->setToolTip(tr("Refresh approvals"));
    refresh->setAccessibleName(tr("Refresh approvals"));
    header->addWidget(refresh);
    sections_ = makeOwned<QWidget>(static_cast<QWidget*>(this));
    sections_->setObjectName("activitySections");
    layout->addWidget(sections_);
    // The click is only passed on as refreshRequested; the panel reads nothing itself.
    connect(refresh, &QToolButton::clicked, this, &ActivityPanelWidget::refreshRequested);
    // With empty inputs the first rebuild shows no approvals section and the "No recorded
    // activity" label.
    rebuild();
}

ActivityPanelWidget::~ActivityPanelWidget() = default;

void ActivityPanelWidget::setInputs(const ActivityInputs& inputs) {
    // The same grants and events handed over again build nothing.
    if (inputs == inputs_)
        return;
    inputs_ = inputs;
    rebuild();
}

void ActivityPanelWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    const auto type = event->type();
    // restyling_ stops a palette change raised while the styles are being applied from starting
    // another pass.
    if ((type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange) && !restyling_) {
        restyling_ = true;
        styles_.apply();
        rowStyles_.apply();
        restyling_ = false;
    }
}

void ActivityPanelWidget::rebuild() {
    // At most 4 + 8 rows: rebuilt whole on each change.
    rowStyles_ = {};
    auto* fresh = makeOwned<QWidget>(static_cast<QWidget*>(this));
    fresh->setObjectName("activitySections");
    auto* layout = makeOwned<QVBoxLayout>(fresh);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // The approvals section exists only with grants, and its rows come from visibleGrants, which
    // may hold fewer; the history section shows a placeholder label instead when there are no
    // events.
    if (!inputs_.grants.empty()) {
        auto* approvals = addNestedLayout<QVBoxLayout>(layout);
        approvals->setSpacing(8);
        approvals->addWidget(sectionTitle(rowStyles_, fresh, tr("Approvals")));
        for (const auto& grant : visibleGrants(inputs_.grants))
            approvals->addWidget(grantRow(rowStyles_, fresh, grant, *dates_));
    }
    if (inputs_.events.empty()) {
        auto* none = sheetChrome::plainLabel(fresh, tr("No recorded activity"));
        none->setObjectName("noActivityLabel");
        none->setFont(style::font(Font::caption));
        sheetChrome::textColor(rowStyles_, none, EnvColor::muted);
        layout->addWidget(none);
    } else {
        auto* history = addNestedLayout<QVBoxLayout>(layout);
        history->setSpacing(8);
        history->addWidget(sectionTitle(rowStyles_, fresh, tr("History")));
        for (const auto& event : historyOrder(inputs_.events))
            history->addWidget(eventRow(fresh, event, *dates_));
    }
    // replaceWidget hands back the layout item that held the old widget; the unique_ptr deletes
    // that item, not the widget, which goes to retire.
    const std::unique_ptr<QLayoutItem> replaced(this->layout()->replaceWidget(sections_, fresh));
    retire(sections_);
    sections_ = fresh;
}

} // namespace quorvel
