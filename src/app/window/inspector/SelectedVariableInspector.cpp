/*
 * Shows one selected variable in the inspector and handles copying its key and value. render()
 * receives the variable from the column on every pass, keeps only its id, and fills the badge, the
 * key label and four detail rows, with the value masked. The copy handlers later look the variable
 * up again by that id. Hover and copy feedback live in the window's HoverState: the free helpers
 * here write a marker and request a render, and every row redraws from it. ProjectInspector also
 * uses detailCard and trackDetailHover.
 */
#include "app/window/inspector/SelectedVariableInspector.hpp"

#include "app/logic/DateText.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/widgets/FittedLabel.hpp"
#include "app/widgets/PaneRestyler.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/SheetChrome.hpp"
#include "app/window/Delays.hpp"
#include "app/window/PaneContext.hpp"
#include "app/window/TablePresenter.hpp"
#include "app/window/WindowState.hpp"
#include "app/window/composers/EditVariableBox.hpp"
#include "core/model/SecretValueValidator.hpp"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Takes the first grapheme cluster rather than the first code unit, so a key starting with a
// combining sequence or emoji keeps it whole.
QString firstCharacter(const QString& key) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, key);
    const qsizetype end = graphemes.toNextBoundary();
    // toNextBoundary gives -1 when there is no boundary, as for an empty key, and the `<= 0` check
    // turns that into an empty badge.
    return end <= 0 ? QString() : key.left(end);
}

} // namespace

void showDetailCopiedFeedback(PaneContext& window, HoverState& hover, const std::string& row) {
    // Setting the marker before scheduling lets the render show the copied text at once.
    hover.copiedDetailRow = row;
    window.requestRender();
    // The window's widget bounds the delay, and the hover slice lives as long as the window.
    window.delays().after(TablePresenter::copiedMarkerDuration, window.windowWidget(),
                          [&window, &hover, row] {
                              // Another copy may have moved the marker meanwhile, and then it is
                              // left alone. For example, copying Key and then Value within the
                              // delay makes Key's timer do nothing.
                              if (hover.copiedDetailRow != row)
                                  return;
                              hover.copiedDetailRow.reset();
                              window.requestRender();
                          });
}

void trackDetailHover(WindowContext& window, HoverState& hover, const DetailRow& row, bool inside) {
    auto& hovered = hover.hoveredDetailRow;
    if (inside)
        hovered = qtText::toStdString(row.title());
    else
        hovered.reset();
    window.requestRender();
}

QWidget* detailCard(QWidget* parent, style::ThemedStyles& styles, std::initializer_list<DetailRow*> rows) {
    auto* card = makeOwned<QFrame>(parent);
    card->setObjectName("detailCard");
    // The lambda reads the current colours each time it is called.
    styles.sheet(card, [] {
        return QStringLiteral(
                   "QFrame#detailCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(style::css(style::color(EnvColor::panel)),
                 style::css(style::color(EnvColor::separator, 0.55)));
    });
    auto* layout = makeOwned<QVBoxLayout>(card);
    layout->setContentsMargins(18, 0, 18, 0);
    layout->setSpacing(0);
    // A line goes before every row but the first, so four rows get three lines.
    bool first = true;
    for (DetailRow* row : rows) {
        if (!first) {
            auto* line = makeOwned<QFrame>(card);
            line->setFixedHeight(1);
            styles.sheet(line, [] {
                return QStringLiteral("background: %1; border: none;")
                    .arg(style::css(style::color(EnvColor::separator)));
            });
            layout->addWidget(line);
        }
        first = false;
        // Reparenting moves each row from its constructing parent into the card.
        row->setParent(card);
        layout->addWidget(row);
    }
    return card;
}

SelectedVariableInspector::SelectedVariableInspector(PaneContext& window, ComposerState& composer,
                                                     ConfirmationsState& confirmations, HoverState& hover,
                                                     std::shared_ptr<const DateText> dates, QWidget* parent)
    : QWidget(parent), window_(window), composer_(composer), hover_(hover), dates_(std::move(dates)) {
    setObjectName("variableInspector");
    auto* column = makeOwned<QVBoxLayout>(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    badge_ = makeOwned<QLabel>(this);
    badge_->setObjectName("variableBadge");
    badge_->setTextFormat(Qt::PlainText);
    badge_->setFixedSize(76, 76);
    badge_->setAlignment(Qt::AlignCenter);
    QFont badgeFont = style::font(style::Font::body, QFont::DemiBold, true);
    badgeFont.setPixelSize(42);
    badge_->setFont(badgeFont);
    styles_.sheet(badge_, [] {
        return QStringLiteral("background: %1; color: %2; border-radius: 18px;")
            .arg(style::css(style::color(EnvColor::accentSoft)), style::css(style::color(EnvColor::accent)));
    });
    column->addWidget(badge_, 0, Qt::AlignHCenter);

    // At most three lines, cut in the middle: keys that share a long prefix differ at their end.
    key_ = makeOwned<FittedLabel>(this, 3, ElidedLabel::Elision::middle);
    key_->setObjectName("variableKeyLabel");
    key_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    key_->setAlignment(Qt::AlignHCenter);
    key_->setFont(style::font(style::Font::title3, QFont::DemiBold, true));
    // Three lines of the key font plus 4 pixels; for example, a line spacing of 20 caps the label
    // at 64.
    key_->setMaximumHeight(key_->fontMetrics().lineSpacing() * 3 + 4);
    sheetChrome::textColor(styles_, key_, EnvColor::ink);
    column->addWidget(key_);

    keyRow_ = makeOwned<DetailRow>(this, tr("Key"));
    keyRow_->setObjectName("keyDetailRow");
    valueRow_ = makeOwned<DetailRow>(this, tr("Value"));
    valueRow_->setObjectName("valueDetailRow");
    scopeRow_ = makeOwned<DetailRow>(this, tr("Scope"));
    scopeRow_->setObjectName("scopeDetailRow");
    modifiedRow_ = makeOwned<DetailRow>(this, tr("Modified"));
    modifiedRow_->setObjectName("modifiedDetailRow");
    QWidget* card = detailCard(this, styles_, {keyRow_, valueRow_, scopeRow_, modifiedRow_});
    card->setObjectName("detailCard");
    column->addWidget(card);

    editKey_ = sheetChrome::plainButton(this, tr("Edit Key"), "pencil");
    editKey_->setObjectName("editKeyButton");
    editKey_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(editKey_);
    editBox_ = makeOwned<EditVariableBox>(this, window_, composer, confirmations);
    // The edit box's sheet joins its own group-box rules with the shared text-field rules, scoped
    // to line edits inside this box.
    styles_.sheet(editBox_, [] {
        return QStringLiteral("QGroupBox#editVariableBox { background: %1; color: %2; border-radius: 12px; "
                              "border: none; margin-top: 18px; padding: 8px; }"
                              "QGroupBox#editVariableBox::title { subcontrol-origin: margin; left: 10px; "
                              "color: %2; }")
                   .arg(style::css(style::color(EnvColor::panel)), style::css(style::color(EnvColor::ink))) +
               textFieldSheet(QStringLiteral("QGroupBox#editVariableBox QLineEdit"));
    });
    column->addWidget(editBox_);

    for (DetailRow* row : {keyRow_, valueRow_, scopeRow_, modifiedRow_})
        connect(row, &DetailRow::hoverChanged, this, [this, row](bool inside) { this->hover(row, inside); });
    // Only Key and Value copy on click; Scope and Modified only report hover.
    connect(keyRow_, &DetailRow::clicked, this, &SelectedVariableInspector::copyKey);
    connect(valueRow_, &DetailRow::clicked, this, &SelectedVariableInspector::copyValue);
    connect(editKey_, &QPushButton::clicked, this, [this] {
        composer_.showEditControls = true;
        // The button hides itself: without this the keyboard would fall to the window's first field.
        focusEditBox_ = true;
        window_.requestRender();
    });
}

SelectedVariableInspector::~SelectedVariableInspector() = default;

void SelectedVariableInspector::render(const EnvVariable& variable) {
    // The id ties a later click to this render: after the selection moves to another variable, a
    // click copies nothing.
    shownID_ = variable.id;
    const QString key = qtText::toQString(variable.key);
    const QString first = firstCharacter(key);
    // An unchanged badge text is not set again on each render.
    if (badge_->text() != first)
        badge_->setText(first);
    key_->setFullText(key);
    const auto& hovered = hover_.hoveredDetailRow;
    const auto& copied = hover_.copiedDetailRow;
    keyRow_->render({key, tr("Click to copy key name"), tr("key name copied to clipboard"), true}, hovered,
                    copied);
    // The value row receives only the validator's masked form. Its copied text names the key, for
    // example "API_TOKEN copied to clipboard".
    valueRow_->render({qtText::toQString(SecretValueValidator::maskedValue(variable.value)),
                       tr("Click to copy value"), key + tr(" copied to clipboard"), true},
                      hovered, copied);
    scopeRow_->render({qtText::toQString(variable.scope), {}, {}, false}, hovered, copied);
    modifiedRow_->render({qtText::toQString(dates_->eventDate(variable.updatedAt)), {}, {}, false}, hovered,
                         copied);
    // Edit Key and the edit box swap with edit mode, so exactly one of them is visible.
    editKey_->setVisible(!composer_.showEditControls);
    // The column renders the box on every pass.
    editBox_->setVisible(composer_.showEditControls);
    // The focus request waits for a render that shows the box; a render that still hides it keeps
    // the request pending.
    if (focusEditBox_ && editBox_->isVisible()) {
        focusEditBox_ = false;
        editBox_->focusFirstField();
    }
}

void SelectedVariableInspector::restyle() {
    styles_.apply();
    for (DetailRow* row : {keyRow_, valueRow_, scopeRow_, modifiedRow_})
        row->restyle();
}

void SelectedVariableInspector::hover(DetailRow* row, bool inside) {
    trackDetailHover(window_, hover_, *row, inside);
}

const EnvVariable* SelectedVariableInspector::shownVariable() const {
    const EnvVariable* selected = window_.selectedVariable();
    // Null when nothing is selected or the selection is not the variable last rendered.
    return selected != nullptr && selected->id == shownID_ ? selected : nullptr;
}

void SelectedVariableInspector::copyKey() {
    if (const EnvVariable* variable = shownVariable()) {
        window_.model().copyToClipboard(variable->key, "key");
        showDetailCopiedFeedback(window_, hover_, "Key");
    }
}

void SelectedVariableInspector::copyValue() {
    if (const EnvVariable* variable = shownVariable()) {
        // The value goes through the model's sensitive copy, labelled by its key, unlike the key's
        // plain copy.
        window_.model().copySensitiveToClipboard(variable->value, variable->key);
        showDetailCopiedFeedback(window_, hover_, "Value");
    }
}

} // namespace quorvel
