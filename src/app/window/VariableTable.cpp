#include "app/window/VariableTable.hpp"

#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/Style.hpp"
#include "app/window/VariableTableModel.hpp"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// Inside each side of a cell.
constexpr int cellPadding = 8;
// Between the key's symbol and the key.
constexpr int keyGap = 10;

QFont keyFont() {
    return style::font(style::Font::body, QFont::Normal, true);
}

int keySymbolSize() {
    return QFontMetrics(style::font(style::Font::caption)).height();
}

// The width of a key cell that shows the key whole; the advance is rounded up, or a key could be elided at
// its own width.
int keyCellWidth(const QFontMetricsF& metrics, int symbolSize, const QString& key) {
    return 2 * cellPadding + symbolSize + keyGap + int(std::ceil(metrics.horizontalAdvance(key)));
}

// Paints the four cells: the key after its symbol, the bullets and the copy hint, the tinted scope badge
// and the date in the secondary colour.
class VariableCellDelegate final : public QStyledItemDelegate {
public:
    VariableCellDelegate(std::function<VariableTable::Markers()> markers, QObject* parent)
        : QStyledItemDelegate(parent), markers_(std::move(markers)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        item.text.clear();
        item.icon = QIcon();
        const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

        const auto* model = static_cast<const VariableTableModel*>(index.model());
        const VariableTableModel::Row* row = model->rowAt(index.row());
        if (row == nullptr)
            return;
        const QRect area = option.rect.adjusted(cellPadding, 0, -cellPadding, 0);
        painter->save();
        painter->setClipRect(option.rect);
        switch (index.column()) {
        case VariableTableModel::keyColumn:
            paintKey(painter, area, text, option);
            break;
        case VariableTableModel::valueColumn:
            paintValue(painter, area, *row, option);
            break;
        case VariableTableModel::scopeColumn:
            paintScope(painter, area, *row, option);
            break;
        default:
            paintSecondary(painter, area, text, option);
            break;
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), 30));
        if (index.column() == VariableTableModel::keyColumn)
            size.setWidth(keyCellWidth(QFontMetricsF(keyFont()), keySymbolSize(), index.data().toString()));
        return size;
    }

private:
    static bool isSelected(const QStyleOptionViewItem& option) {
        return option.state.testFlag(QStyle::State_Selected);
    }

    // On the selection colour every text takes the selection's own text colour, so it stays readable.
    static QColor textColor(const QStyleOptionViewItem& option, const QColor& color) {
        return isSelected(option) ? option.palette.color(QPalette::HighlightedText) : color;
    }

    static void drawElided(QPainter* painter, const QRect& area, const QString& text, const QFont& font,
                           const QColor& color) {
        painter->setFont(font);
        painter->setPen(color);
        // One pixel of slack: the advance is rounded, and a text that fits must not lose its end.
        const QString elided = QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width() + 1);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, elided);
    }

    static void paintKey(QPainter* painter, QRect area, const QString& key,
                         const QStyleOptionViewItem& option) {
        const int iconSize = keySymbolSize();
        const QRect icon(area.left(), area.center().y() - iconSize / 2, iconSize, iconSize);
        Symbols::tinted("key", EnvColor::muted).paint(painter, icon);
        area.setLeft(icon.right() + keyGap);
        drawElided(painter, area, key, keyFont(), textColor(option, style::color(EnvColor::ink)));
    }

    void paintValue(QPainter* painter, QRect area, const VariableTableModel::Row& row,
                    const QStyleOptionViewItem& option) const {
        const VariableTable::Markers markers = markers_();
        const bool hovered = markers.hovered == row.id;
        const QColor color = textColor(
            option, option.palette.color(hovered ? QPalette::WindowText : QPalette::PlaceholderText));
        const QFont mono = style::font(style::Font::body, QFont::Normal, true);
        const QFont caption = style::font(style::Font::caption, QFont::DemiBold);
        const int iconSize = QFontMetrics(caption).height();
        const QString hint = markers.copied == row.id
                                 ? VariableTable::tr("%1 copied to clipboard").arg(row.key)
                                 : VariableTable::tr("Click to copy value");
        // On the hovered row the bullets give way to the hint, down to a few of them.
        int maskWidth = std::min(area.width(), QFontMetrics(mono).horizontalAdvance(row.masked));
        if (hovered) {
            const int hintWidth = 8 + iconSize + 8 + QFontMetrics(caption).horizontalAdvance(hint);
            const int fewBullets = QFontMetrics(mono).horizontalAdvance(QString(3, QChar(0x2022)));
            maskWidth =
                std::max(std::min(maskWidth, area.width() - hintWidth), std::min(maskWidth, fewBullets));
        }
        drawElided(painter, QRect(area.left(), area.top(), maskWidth, area.height()), row.masked, mono,
                   color);
        if (!hovered)
            return;
        area.setLeft(area.left() + maskWidth + 8);
        const QRect icon(area.left(), area.center().y() - iconSize / 2, iconSize, iconSize);
        Symbols::tinted("doc.on.doc", color).paint(painter, icon);
        area.setLeft(icon.right() + 8);
        drawElided(painter, area, hint, caption, color);
    }

    static void paintScope(QPainter* painter, const QRect& area, const VariableTableModel::Row& row,
                           const QStyleOptionViewItem& option) {
        if (row.scope.isEmpty())
            return;
        const QFont font = style::font(style::Font::caption, QFont::DemiBold, true);
        const QFontMetrics metrics(font);
        const int width = std::min(area.width(), metrics.horizontalAdvance(row.scope) + 16);
        const int height = metrics.height() + 8;
        const QRect badge(area.left(), area.center().y() - height / 2, width, height);
        const QColor tint = style::color(row.tint);
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(badge, 5, 5);
        // A translucent tint vanishes on the selection colour: the badge keeps an opaque ground there.
        if (isSelected(option))
            painter->fillPath(path, option.palette.color(QPalette::Base));
        painter->fillPath(path, style::color(row.tint, 0.14));
        drawElided(painter, badge.adjusted(8, 0, -8, 0), row.scope, font, tint);
    }

    static void paintSecondary(QPainter* painter, const QRect& area, const QString& text,
                               const QStyleOptionViewItem& option) {
        drawElided(painter, area, text, style::font(style::Font::body),
                   textColor(option, option.palette.color(QPalette::PlaceholderText)));
    }

    std::function<VariableTable::Markers()> markers_;
};

} // namespace

VariableTable::VariableTable(Clock now, std::function<Markers()> markers, QWidget* parent) : QWidget(parent) {
    setObjectName("variableTablePane");
    auto* layout = makeOwned<QVBoxLayout>(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    model_ = makeOwned<VariableTableModel>(this, std::move(now));

    view_ = makeOwned<QTableView>(this);
    view_->setObjectName("variableTable");
    view_->setAccessibleName(tr("Variables"));
    view_->setModel(model_);
    view_->setItemDelegate(makeOwned<VariableCellDelegate>(view_, std::move(markers)));
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control; the arrows move between cells.
    view_->setTabKeyNavigation(false);
    view_->setDragEnabled(false);
    view_->setSortingEnabled(false);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->setMouseTracking(true);
    view_->setFrameShape(QFrame::NoFrame);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(32);
    // The key takes the room its longest key needs, up to a share of the table (fitKeyColumn); the value
    // takes what the other columns leave, so that every column stays in view.
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view_->horizontalHeader()->setSectionResizeMode(VariableTableModel::keyColumn, QHeaderView::Fixed);
    view_->horizontalHeader()->setSectionResizeMode(VariableTableModel::valueColumn, QHeaderView::Stretch);
    view_->horizontalHeader()->setStretchLastSection(false);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->horizontalHeader()->setMinimumSectionSize(80);
    view_->setColumnWidth(VariableTableModel::scopeColumn, 100);
    view_->setColumnWidth(VariableTableModel::updatedColumn, 110);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);
    layout->addWidget(view_, 1);

    footer_ = makeOwned<QLabel>(this);
    footer_->setObjectName("variableCountLabel");
    footer_->setTextFormat(Qt::PlainText);
    footer_->setAlignment(Qt::AlignCenter);
    footer_->setContentsMargins(20, 12, 20, 12);
    footer_->setAutoFillBackground(true);
    layout->addWidget(footer_);

    footer_->setFont(style::font(style::Font::caption));
    restyle();

    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (selecting_)
                    return;
                if (const auto* row = model_->rowAt(current.row()))
                    emit rowChosen(row->id);
            });
    connect(view_, &QTableView::clicked, this, &VariableTable::activate);
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section == VariableTableModel::scopeColumn || section == VariableTableModel::updatedColumn)
            fitKeyColumn();
    });
    connect(view_, &QTableView::entered, this, [this](const QModelIndex& index) {
        const auto* row = model_->rowAt(index.row());
        if (row != nullptr && index.column() == VariableTableModel::valueColumn)
            emit hoverChanged(row->id);
        else
            emit hoverChanged(std::nullopt);
    });

    // "Kept current while shown": the relative dates move on by the minute.
    dates_ = makeOwned<QTimer>(this);
    dates_->setInterval(60'000);
    connect(dates_, &QTimer::timeout, model_, &VariableTableModel::refreshDates);
    dates_->start();

    updateFooter();
}

void VariableTable::setVariables(const std::vector<EnvVariable>& variables) {
    selecting_ = true;
    model_->setVariables(variables);
    selecting_ = false;
    measureKeys();
    updateFooter();
}

// Over the whole vault, not the filtered rows: the column stays put while the filter changes. Shaping a
// key is what costs, so each key is measured once per font; a change measures only the keys it brought.
void VariableTable::measureKeys() {
    const QFont font = keyFont();
    const int symbolSize = keySymbolSize();
    const std::vector<VariableTableModel::Row>& rows = model_->rows();
    // Kept to the keys of about the vaults in view, so switching between vaults stays cheap without the
    // cache growing with every key ever shown.
    if (font != measuredFont_ || symbolSize != measuredSymbolSize_ ||
        std::size_t(keyWidths_.size()) > 4 * rows.size() + 1024) {
        keyWidths_.clear();
        measuredFont_ = font;
        measuredSymbolSize_ = symbolSize;
    }
    std::optional<QFontMetricsF> metrics;
    widestKey_ = 0;
    for (const VariableTableModel::Row& row : rows) {
        auto found = keyWidths_.constFind(row.key);
        if (found == keyWidths_.constEnd()) {
            if (!metrics)
                metrics.emplace(font);
            found = keyWidths_.insert(row.key, keyCellWidth(*metrics, symbolSize, row.key));
        }
        widestKey_ = std::max(widestKey_, found.value());
    }
    fitKeyColumn();
}

void VariableTable::fitKeyColumn() {
    const int least = view_->horizontalHeader()->minimumSectionSize();
    const int room = view_->viewport()->width();
    // At most half of the table, and never so much that the value is squeezed below its least or the
    // other columns out of view: the bullets and the copy hint keep room beside a very long key.
    const int others = view_->columnWidth(VariableTableModel::scopeColumn) +
                       view_->columnWidth(VariableTableModel::updatedColumn) + least;
    const int most = std::max(least, std::min(room / 2, room - others));
    const int width = std::clamp(widestKey_, least, most);
    if (view_->columnWidth(VariableTableModel::keyColumn) != width)
        view_->setColumnWidth(VariableTableModel::keyColumn, width);
}

void VariableTable::show(std::vector<std::size_t> positions) {
    selecting_ = true;
    model_->show(std::move(positions));
    selecting_ = false;
    updateFooter();
}

void VariableTable::select(const std::optional<Uuid>& id) {
    selecting_ = true;
    QItemSelectionModel* selection = view_->selectionModel();
    const std::optional<int> row = id ? model_->rowOf(*id) : std::nullopt;
    if (row) {
        const QModelIndex index = model_->index(*row, 0);
        if (selection->currentIndex().row() != *row || !selection->isRowSelected(*row))
            selection->setCurrentIndex(index,
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else if (selection->hasSelection() || selection->currentIndex().isValid()) {
        selection->clear();
    }
    selecting_ = false;
}

void VariableTable::restyle() {
    footer_->setStyleSheet(
        QStringLiteral("#variableCountLabel { color: %1; background: %2; }")
            .arg(style::css(style::color(EnvColor::muted)), style::css(style::color(EnvColor::panel))));
    view_->setStyleSheet(QStringLiteral("QTableView#variableTable { background: %1; }")
                             .arg(style::css(style::color(EnvColor::tableFill))));
}

void VariableTable::repaintMarkers() {
    view_->viewport()->update();
}

int VariableTable::shownCount() const {
    return model_->rowCount();
}

// The cells' fonts follow the application's.
void VariableTable::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        measureKeys();
}

bool VariableTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Leave)
        emit hoverChanged(std::nullopt);
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        fitKeyColumn();
    if (watched == view_ && event->type() == QEvent::KeyPress && handleKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void VariableTable::activate(const QModelIndex& index) {
    const auto* row = model_->rowAt(index.row());
    if (row == nullptr)
        return;
    emit rowChosen(row->id);
    if (index.column() == VariableTableModel::valueColumn)
        emit valueClicked(row->id);
}

bool VariableTable::handleKey(const QKeyEvent& event) {
    const QModelIndex current = view_->currentIndex();
    const auto* row = model_->rowAt(current.row());
    if (row == nullptr)
        return false;
    const bool onValue = current.column() == VariableTableModel::valueColumn;
    // The view's own copy would put the cell's text, the bullets, on the clipboard around the clearing one.
    if (event.matches(QKeySequence::Copy)) {
        if (onValue)
            activate(current);
        else if (current.column() == VariableTableModel::keyColumn)
            emit keyCopyRequested(row->id);
        else
            return false;
        return true;
    }
    const int key = event.key();
    const bool presses =
        key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Select;
    const bool plain = (event.modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) == Qt::NoModifier;
    if (!onValue || !presses || !plain)
        return false;
    if (!event.isAutoRepeat())
        activate(current);
    return true;
}

void VariableTable::updateFooter() {
    // No singular form: one row reads "1 variables".
    const QString text = tr("%1 variables").arg(model_->rowCount());
    if (footer_->text() != text)
        footer_->setText(text);
}

} // namespace quorvel
