/*
 * Builds the sidebar from top to bottom: the title, the vault search row, the all-variable search
 * section, the vault list and two bottom buttons. Each list has its own VaultListModel, and both
 * share SidebarRowDelegate, which paints a hit as a card and a vault as a highlighted row with
 * badge and pin. render() pushes Inputs into the fields, counts, models and the vault list's
 * selection while rendering_ is set, so the changes it causes are not reported back. The user's
 * edits, clicks, keys and menu requests leave as signals.
 */
#include "app/window/VaultSidebar.hpp"

#include "app/theme/SymbolView.hpp"
#include "app/theme/TransparentSearchTextField.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/SheetChrome.hpp"
#include "app/widgets/Style.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A vault row (badge, name over path, the pin of the selected vault) or a search hit (key over vault name).
class SidebarRowDelegate final : public QStyledItemDelegate {
public:
    // hits_ picks the card look of a search hit over a vault row, in both paint() and sizeHint().
    SidebarRowDelegate(bool hits, QObject* parent) : QStyledItemDelegate(parent), hits_(hits) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The cast holds because listView() installs this delegate only on views of a
        // VaultListModel.
        const auto* model = static_cast<const VaultListModel*>(index.model());
        const VaultListModel::Row* row = model->rowAt(index.row());
        if (row == nullptr)
            return;
        // save() and restore() bracket all painting, so the font, pen and antialiasing set here do
        // not carry over to the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QRect area = option.rect;
        if (hits_) {
            // The card sits 3 px inside the row at top and bottom, leaving a 6 px gap between
            // cards that sizeHint() adds back.
            area.adjust(0, 3, 0, -3);
            QPainterPath card;
            card.addRoundedRect(area, 6, 6);
            painter->fillPath(card, style::color(EnvColor::panel));
            // The hit that Return or Space would choose; never a selection.
            if (option.state & QStyle::State_HasFocus) {
                QPainterPath ring;
                ring.addRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), 5, 5);
                painter->strokePath(ring, QPen(style::color(EnvColor::accent), 2));
            }
            // Text starts 8 px in from the card's sides and 7 px from its top and bottom; this is
            // the 14 px in sizeHint().
            area.adjust(8, 7, -8, -7);
        } else {
            // Selection wins over hover. A row in neither state gets no fill, and the transparent
            // view shows the sidebar behind it.
            if (option.state & QStyle::State_Selected) {
                QPainterPath selected;
                selected.addRoundedRect(area.adjusted(2, 1, -2, -1), 8, 8);
                painter->fillPath(selected, style::color(EnvColor::accent, 0.16));
            } else if (option.state & QStyle::State_MouseOver) {
                QPainterPath hover;
                hover.addRoundedRect(area.adjusted(2, 1, -2, -1), 8, 8);
                painter->fillPath(hover, style::color(EnvColor::separator, 0.35));
            }
            // The content is inset 8 px on every side; sizeHint() adds these 16 px for a vault
            // row.
            area.adjust(8, 8, -8, -8);
        }
        if (row->badge) {
            // The 34 px badge is centred on the content, with its symbol drawn 7 px in at 20 px;
            // the text starts 13 px past the badge's right edge.
            const QRect badge(area.left(), area.center().y() - 17, 34, 34);
            QPainterPath shape;
            shape.addRoundedRect(badge, 9, 9);
            painter->fillPath(shape, style::color(row->badge->tint, 0.13));
            Symbols::tinted(row->badge->symbol, style::tint(row->badge->tint))
                .paint(painter, badge.adjusted(7, 7, -7, -7));
            area.setLeft(badge.right() + 13);
        }
        if (row->pinned) {
            const int size = QFontMetrics(style::font(style::Font::caption)).height();
            // The pin is a square as tall as a caption line, at the right and centred; the text
            // stops 8 px before it.
            const QRect pin(area.right() - size, area.center().y() - size / 2, size, size);
            Symbols::tinted("pin.fill", EnvColor::accent).paint(painter, pin);
            area.setRight(pin.left() - 8);
        }
        const QFont first = hits_ ? style::font(style::Font::caption, QFont::DemiBold, true)
                                  : style::font(style::Font::headline);
        const QFont second = style::font(style::Font::caption);
        const QFontMetrics firstMetrics(first);
        const QFontMetrics secondMetrics(second);
        const int spacing = hits_ ? 3 : 4;
        const int height = firstMetrics.height() + spacing + secondMetrics.height();
        // The two lines are centred as a block. With a 20 px first line, 4 px spacing and a 15 px
        // second line, the block is 39 px tall and starts 19 px above the centre.
        int top = area.center().y() - height / 2;
        painter->setFont(first);
        painter->setPen(style::color(EnvColor::ink));
        // The first line elides at its end; the second, often a path, elides in the middle.
        painter->drawText(QRect(area.left(), top, area.width(), firstMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          firstMetrics.elidedText(row->firstLine, Qt::ElideRight, area.width()));
        top += firstMetrics.height() + spacing;
        painter->setFont(second);
        painter->setPen(style::color(EnvColor::muted));
        painter->drawText(QRect(area.left(), top, area.width(), secondMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          secondMetrics.elidedText(row->secondLine, Qt::ElideMiddle, area.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        const int lines =
            QFontMetrics(style::font(hits_ ? style::Font::caption : style::Font::headline)).height() +
            QFontMetrics(style::font(style::Font::caption)).height();
        // For a vault row with lines of 20 and 15 px: max(34, 35 + 4) + 16 = 55, and no row falls
        // below the badge plus its padding. A hit with two 15 px caption lines adds 3 spacing, 14
        // padding and a 6 px gap: 30 + 23 = 53.
        return hits_ ? QSize(100, lines + 3 + 14 + 6) : QSize(100, std::max(34, lines + 4) + 16);
    }

private:
    bool hits_;
};

// A search field appended to a field row.
TransparentSearchTextField* searchField(QFrame* row, const char* objectName, const QString& placeholder,
                                        SearchFocusField focusField, FocusState& focus) {
    auto* field = makeOwned<TransparentSearchTextField>(static_cast<QWidget*>(row), focusField, focus);
    field->setObjectName(objectName);
    field->setPlaceholder(placeholder);
    // The field follows whatever the row already holds, which after fieldRow() is the leading
    // symbol.
    row->layout()->addWidget(field);
    return field;
}

// A caption in the muted colour; hints are fainter than counts.
QLabel* captionLabel(style::ThemedStyles& styles, QWidget* parent, const char* objectName,
                     const QString& text, qreal opacity) {
    auto* label = makeOwned<QLabel>(parent, text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style::font(style::Font::caption));
    // The colour is built from the theme each time the sheet is applied, at the given opacity.
    styles.sheet(label, [opacity] {
        return QStringLiteral("color: %1;").arg(style::css(style::color(EnvColor::muted, opacity)));
    });
    return label;
}

// The faint hint of a search field's shortcut, appended to its field row.
QLabel* shortcutHint(style::ThemedStyles& styles, QFrame* row, const char* objectName, QKeyCombination keys) {
    auto* hint =
        captionLabel(styles, row, objectName, QKeySequence(keys).toString(QKeySequence::NativeText), 0.65);
    row->layout()->addWidget(hint);
    return hint;
}

// A rounded row that starts with a muted symbol and holds a search field, filled and outlined as the Part
// gives it.
QFrame* fieldRow(style::ThemedStyles& styles, QWidget* parent, const char* objectName,
                 std::string_view symbol, int spacing, int vertical, EnvColor fill, qreal outline) {
    auto* row = makeOwned<QFrame>(parent);
    row->setObjectName(objectName);
    // The rule is scoped by the object name as an id selector, so it styles only this frame and
    // not the field or hint inside it.
    styles.sheet(row, [name = QString::fromLatin1(objectName), fill, outline] {
        return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 6px; }")
            .arg(name, style::css(style::color(fill)),
                 style::css(style::color(EnvColor::separator, outline)));
    });
    auto* layout = makeOwned<QHBoxLayout>(static_cast<QWidget*>(row));
    layout->setSpacing(spacing);
    layout->setContentsMargins(10, vertical, 10, vertical);
    // Every row starts with its symbol; searchField() and shortcutHint() append after it, in call
    // order.
    layout->addWidget(makeOwned<SymbolView>(static_cast<QWidget*>(row), symbol, EnvColor::muted, 16));
    return row;
}

QLabel* sectionHeader(style::ThemedStyles& styles, QWidget* parent, const char* objectName,
                      const QString& title) {
    auto* header = captionLabel(styles, parent, objectName, title, 1.0);
    // Full opacity, then a demibold caption font in place of captionLabel's regular one.
    header->setFont(style::font(style::Font::caption, QFont::DemiBold));
    header->setContentsMargins(14, 6, 14, 2);
    return header;
}

QListView* listView(style::ThemedStyles& styles, QWidget* parent, const char* objectName,
                    VaultListModel* model, bool hits) {
    auto* view = makeOwned<QListView>(parent);
    view->setObjectName(objectName);
    view->setModel(model);
    view->setItemDelegate(makeOwned<SidebarRowDelegate>(view, hits));
    // Hits are never selected: the focus ring the delegate draws marks the one a key would choose.
    view->setSelectionMode(hits ? QAbstractItemView::NoSelection : QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setDragEnabled(false);
    // Uniform sizes let the view size every row from one size hint, which holds since sizeHint()
    // ignores the index.
    view->setUniformItemSizes(true);
    view->setFrameShape(QFrame::NoFrame);
    // Mouse tracking is needed for the delegate to see State_MouseOver and draw the hover fill.
    view->setMouseTracking(true);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Set again on every appearance change, though it names no colour: a style sheet keeps the view's
    // scroll bars in the palette they had when it was set.
    styles.sheet(view, [] { return QStringLiteral("QListView { background: transparent; }"); });
    return view;
}

} // namespace

VaultSidebar::VaultSidebar(FocusState& focus, QWidget* parent) : QWidget(parent) {
    setObjectName("vaultList");
    setMinimumWidth(260);
    styles_.fill(this, EnvColor::sidebar);

    auto* layout = makeOwned<QVBoxLayout>(static_cast<QWidget*>(this));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* title = makeOwned<QLabel>(static_cast<QWidget*>(this), tr("Quorvel"));
    title->setObjectName("sidebarTitle");
    title->setTextFormat(Qt::PlainText);
    title->setFont(style::font(style::Font::title3, QFont::Bold));
    title->setContentsMargins(16, 14, 16, 0);
    layout->addWidget(title);

    // The vault search row.
    QFrame* searchRow =
        fieldRow(styles_, this, "vaultSearchRow", "magnifyingglass", 8, 8, EnvColor::panel, 0.7);
    vaultSearch_ = searchField(searchRow, "vaultSearchField", tr("Search vaults..."),
                               SearchFocusField::vaultSearch, focus);
    vaultSearchHint_ = shortcutHint(styles_, searchRow, "vaultSearchHint", Qt::CTRL | Qt::Key_F);
    auto* searchHolder = addNestedLayout<QVBoxLayout>(layout);
    searchHolder->setContentsMargins(14, 10, 14, 14);
    searchHolder->addWidget(searchRow);

    // The "Search Variables" section.
    allVariableSection_ = makeOwned<QWidget>(static_cast<QWidget*>(this));
    QWidget* section = allVariableSection_;
    section->setObjectName("allVariableSection");
    auto* sectionLayout = makeOwned<QVBoxLayout>(section);
    sectionLayout->setContentsMargins(0, 0, 0, 0);
    sectionLayout->setSpacing(0);
    sectionLayout->addWidget(
        sectionHeader(styles_, section, "allVariableSectionHeader", tr("Search Variables")));
    auto* panel = addNestedLayout<QVBoxLayout>(sectionLayout);
    panel->setContentsMargins(14, 8, 14, 12);
    panel->setSpacing(9);

    QFrame* queryRow =
        fieldRow(styles_, section, "allVariableQueryRow", "magnifyingglass", 8, 8, EnvColor::canvas, 0.7);
    allVariableSearch_ = searchField(queryRow, "allVariableSearchField", tr("Search variable names..."),
                                     SearchFocusField::allVariableSearch, focus);
    allVariableSearchHint_ =
        shortcutHint(styles_, queryRow, "allVariableSearchHint", Qt::CTRL | Qt::SHIFT | Qt::Key_F);
    // The clear button only sends clearAllVariableSearchRequested; the fields change when a later
    // render() brings the new texts.
    clear_ = makeOwned<QToolButton>(static_cast<QWidget*>(queryRow));
    clear_->setObjectName("allVariableClearButton");
    clear_->setAutoRaise(true);
    clear_->setToolTip(tr("Clear all-variable search"));
    clear_->setAccessibleName(tr("Clear all-variable search"));
    Symbols::apply(*clear_, "xmark.circle.fill", EnvColor::muted);
    queryRow->layout()->addWidget(clear_);
    panel->addWidget(queryRow);

    QFrame* includeRow = fieldRow(styles_, section, "allVariableIncludeRow",
                                  "line.3.horizontal.decrease.circle", 6, 7, EnvColor::canvas, 0.55);
    include_ = searchField(includeRow, "allVariableIncludeField", tr("Include vaults"),
                           SearchFocusField::allVariableIncludeVaults, focus);
    panel->addWidget(includeRow);

    QFrame* excludeRow =
        fieldRow(styles_, section, "allVariableExcludeRow", "minus.circle", 6, 7, EnvColor::canvas, 0.55);
    exclude_ = searchField(excludeRow, "allVariableExcludeField", tr("Exclude vaults"),
                           SearchFocusField::allVariableExcludeVaults, focus);
    panel->addWidget(excludeRow);

    counts_ = makeOwned<QWidget>(section);
    counts_->setObjectName("allVariableCounts");
    auto* countsLayout = makeOwned<QHBoxLayout>(counts_);
    countsLayout->setContentsMargins(0, 0, 0, 0);
    resultCount_ = captionLabel(styles_, counts_, "allVariableResultCount", {}, 1.0);
    vaultCount_ = captionLabel(styles_, counts_, "allVariableVaultCount", {}, 1.0);
    countsLayout->addWidget(resultCount_);
    countsLayout->addStretch(1);
    countsLayout->addWidget(vaultCount_);
    panel->addWidget(counts_);

    noResults_ = captionLabel(styles_, section, "allVariableNoResults", tr("No matching variables"), 1.0);
    panel->addWidget(noResults_);

    resultModel_ = makeOwned<VaultListModel>(static_cast<QObject*>(this));
    results_ = listView(styles_, section, "allVariableResultsList", resultModel_, true);
    results_->setAccessibleName(tr("Variable search results"));
    // At most 210 px of hits show; the rest scroll.
    results_->setMaximumHeight(210);
    results_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Reached by Tab, but a click leaves the focus where it was: in the query field, still typing.
    results_->setFocusPolicy(Qt::TabFocus);
    // The filter takes Return, Enter and Space on the hits, and picks the first hit when Tab
    // brings focus with none current.
    results_->installEventFilter(this);
    panel->addWidget(results_);
    layout->addWidget(section);

    // The vault list.
    layout->addWidget(sectionHeader(styles_, this, "vaultsHeader", tr("Vaults")));
    vaultModel_ = makeOwned<VaultListModel>(static_cast<QObject*>(this));
    vaults_ = listView(styles_, this, "vaultListView", vaultModel_, false);
    vaults_->setAccessibleName(tr("Vaults"));
    // A custom menu policy turns a right click into customContextMenuRequested, handled below.
    vaults_->setContextMenuPolicy(Qt::CustomContextMenu);
    vaults_->setContentsMargins(6, 0, 6, 0);
    auto* vaultsHolder = addNestedLayout<QVBoxLayout>(layout, 1);
    vaultsHolder->setContentsMargins(8, 0, 8, 0);
    vaultsHolder->addWidget(vaults_, 1);

    // The bottom bar.
    auto* bottom = addNestedLayout<QVBoxLayout>(layout);
    bottom->setSpacing(8);
    bottom->setContentsMargins(12, 12, 12, 12);
    const auto bottomButton = [&](const char* objectName, const QString& title, std::string_view symbol) {
        auto* button = makeOwned<QPushButton>(static_cast<QWidget*>(this), title);
        button->setObjectName(objectName);
        button->setFlat(true);
        button->setAutoDefault(false);
        styles_.sheet(button, [] {
            return QStringLiteral(
                       "QPushButton { text-align: left; padding: 4px 6px; border: none; color: %1; }")
                .arg(style::css(style::color(EnvColor::ink)));
        });
        Symbols::apply(*button, symbol);
        bottom->addWidget(button);
        return button;
    };
    createProject_ = bottomButton("createProjectButton", tr("Create New Project"), "folder.badge.plus");
    uploadProject_ =
        bottomButton("uploadProjectButton", tr("Upload Existing Project"), "tray.and.arrow.down");

    // textEdited reports only the user's edits, not text set by code.
    connect(vaultSearch_, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit vaultSearchEdited(qtText::toStdString(text)); });
    connect(allVariableSearch_, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit allVariableSearchEdited(qtText::toStdString(text)); });
    connect(include_, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit includeVaultsEdited(qtText::toStdString(text)); });
    connect(exclude_, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit excludeVaultsEdited(qtText::toStdString(text)); });
    connect(clear_, &QToolButton::clicked, this, &VaultSidebar::clearAllVariableSearchRequested);
    // A click chooses its vault; the row change below covers arrow keys as well.
    connect(vaults_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (const auto* row = vaultModel_->rowAt(index.row()))
            emit vaultChosen(row->id);
    });
    connect(vaults_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Moves of the current row made by render() itself, and by the model changes it
                // makes, are not choices.
                if (rendering_)
                    return;
                if (const auto* row = vaultModel_->rowAt(current.row()))
                    emit vaultChosen(row->id);
            });
    connect(vaults_, &QListView::customContextMenuRequested, this, [this](const QPoint& position) {
        const QModelIndex index = vaults_->indexAt(position);
        // A right click off any row gives an invalid index with row -1, so no menu is asked for;
        // the position is mapped from the viewport to the screen.
        if (const auto* row = vaultModel_->rowAt(index.row()))
            emit vaultMenuRequested(row->id, vaults_->viewport()->mapToGlobal(position));
    });
    connect(results_, &QListView::clicked, this, &VaultSidebar::chooseResult);
    connect(createProject_, &QPushButton::clicked, this, &VaultSidebar::createProjectRequested);
    connect(uploadProject_, &QPushButton::clicked, this, &VaultSidebar::uploadProjectRequested);
}

void VaultSidebar::render(const Inputs& inputs) {
    // Held for the whole pass, since setRows() and the selection calls below can each move the
    // current row.
    rendering_ = true;
    sheetChrome::setTextIfDifferent(vaultSearch_, inputs.vaultSearchText);
    sheetChrome::setTextIfDifferent(allVariableSearch_, inputs.allVariableSearchText);
    sheetChrome::setTextIfDifferent(include_, inputs.allVariableIncludeVaultsText);
    sheetChrome::setTextIfDifferent(exclude_, inputs.allVariableExcludeVaultsText);
    // The section shows only when asked. Its counts, no-results caption and hit list then follow
    // showsResults and whether there are any hits.
    allVariableSection_->setVisible(inputs.allVariableSearchVisible);
    counts_->setVisible(inputs.showsResults);
    // The counts are written even while hidden, so they are current when shown.
    sheetChrome::setTextIfDifferent(resultCount_, tr("%1 results").arg(inputs.resultCount));
    sheetChrome::setTextIfDifferent(vaultCount_, tr("%1 vaults").arg(inputs.searchedVaultCount));
    noResults_->setVisible(inputs.showsResults && inputs.hits.empty());
    results_->setVisible(inputs.showsResults && !inputs.hits.empty());
    // While results are hidden the hit model is emptied rather than left holding the last hits.
    resultModel_->setRows(inputs.showsResults ? inputs.hits : std::vector<VaultListModel::Row>{});
    vaultModel_->setRows(inputs.vaults);

    // The list's selection follows the selected id only: none while it is unset.
    QItemSelectionModel* selection = vaults_->selectionModel();
    const std::optional<int> row =
        inputs.selectedVaultID ? vaultModel_->rowOf(*inputs.selectedVaultID) : std::nullopt;
    if (row) {
        // Only a row not yet selected, or selected but not current, is set again. A render with
        // the same id, where row 2 is already selected and current, touches nothing.
        if (!selection->isRowSelected(*row) || selection->currentIndex().row() != *row)
            selection->setCurrentIndex(vaultModel_->index(*row), QItemSelectionModel::ClearAndSelect);
    } else if (selection->hasSelection() || selection->currentIndex().isValid()) {
        // With no id, or one not in the list, both the selection and the current index are
        // cleared.
        selection->clear();
    }
    rendering_ = false;
}

void VaultSidebar::chooseResult(const QModelIndex& index) {
    // A hit reports its vault first and the variable second. Clicks and Return, Enter or Space on
    // the current hit all come here.
    if (const auto* row = resultModel_->rowAt(index.row()))
        emit resultChosen(row->owner, row->id);
}

bool VaultSidebar::eventFilter(QObject* watched, QEvent* event) {
    // Tab lands on a hit even after the hits were replaced, which leaves none current.
    if (watched == results_ && event->type() == QEvent::FocusIn && !results_->currentIndex().isValid() &&
        resultModel_->rowCount() > 0)
        results_->setCurrentIndex(resultModel_->index(0));
    if (watched == results_ && event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        // Keypad Enter carries the keypad modifier, so it is masked out; with Ctrl, Shift or
        // another modifier the key passes on to the view.
        const bool plain = (press->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
            chooseResult(results_->currentIndex());
            // Consumed, so the view does not handle the key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Replaces the native Ctrl+F and Ctrl+Shift+F texts set at construction.
void VaultSidebar::setShortcutHints(const QString& vaultSearch, const QString& allVariableSearch) {
    vaultSearchHint_->setText(vaultSearch);
    allVariableSearchHint_->setText(allVariableSearch);
}

// Maps a focus target onto its field here. The variable filter lives in VaultHeader, so it gives
// null, as does any value outside the enum.
QLineEdit* VaultSidebar::field(SearchFocusField field) const {
    switch (field) {
    case SearchFocusField::vaultSearch:
        return vaultSearch_;
    case SearchFocusField::allVariableSearch:
        return allVariableSearch_;
    case SearchFocusField::allVariableIncludeVaults:
        return include_;
    case SearchFocusField::allVariableExcludeVaults:
        return exclude_;
    case SearchFocusField::variableFilter:
        return nullptr;
    }
    return nullptr;
}

} // namespace quorvel
