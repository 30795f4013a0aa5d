/*
 * Lays out and paints the rows of UploadResultsModel as project cards or as one flat list. Every
 * row's geometry comes from rowMargins: sizeHint, paint, contentRect and checkBoxRect all take the
 * same margins, so the height a row asks for, the place its text is drawn and the checkbox area
 * agree. A card is not one widget: each of its rows paints its own slice of the panel fill, and
 * only the header and the last choice show rounded corners. Button rows draw nothing; sizeHint
 * grows them to fit the widget the view has placed over them.
 */
#include "app/sheets/UploadResultsDelegate.hpp"

#include "app/sheets/UploadResultsModel.hpp"
#include "app/widgets/ElidedLabel.hpp"
#include "app/widgets/Style.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

namespace quorvel {

using style::Font;
using Kind = UploadResultsModel::RowKind;

namespace {

// The list's content inset, the card's inset and the gaps of the design.
constexpr int listInset = 12;
constexpr int cardInset = 12;
constexpr int cardGap = 14;
constexpr int cardRadius = 8;
constexpr int headerGap = 10;
constexpr int cardRowGap = 8;
constexpr int listRowGap = 10;
constexpr int rowPadding = 2;
// The column kept for the header's folder icon; the 16-pixel symbol sits inside it with a 1-pixel
// border.
constexpr int iconColumn = 18;

// The model answers kindRole for every row kind, so this never falls back to a default.
Kind kindOf(const QModelIndex& index) {
    return static_cast<Kind>(index.data(UploadResultsModel::kindRole).toInt());
}

// The cast assumes the index comes from UploadResultsModel. All-names rows carry group -1, so only
// rows of projects mode count as card rows.
bool inCard(const QModelIndex& index) {
    const auto* model = static_cast<const UploadResultsModel*>(index.model());
    return model->rowAt(index.row()).group >= 0;
}

bool lastInCard(const QModelIndex& index) {
    const auto* model = static_cast<const UploadResultsModel*>(index.model());
    return model->rowAt(index.row()).lastInCard;
}

bool isFirstRow(const QModelIndex& index) {
    return index.row() == 0;
}

bool isLastRow(const QModelIndex& index) {
    return index.row() == index.model()->rowCount() - 1;
}

// Height of a font at normal weight; `mono` asks style::font for the monospaced variant used for
// keys.
int lineHeight(Font role, bool mono = false) {
    return QFontMetrics(style::font(role, QFont::Normal, mono)).height();
}

// The file-name capsule: one demibold caption line plus 8 pixels of padding.
int capsuleHeight() {
    return QFontMetrics(style::font(Font::caption, QFont::DemiBold)).height() + 8;
}

// The estimated button height, at least 18 + 4 pixels, used until the view has placed the real
// buttons.
int buttonHeight() {
    return std::max(18, lineHeight(Font::body)) + 4;
}

// The key line, plus a 4-pixel gap and a caption line when the project path shows, lifted to the
// capsule's height or 18 pixels if either is taller, then padded by 2 above and below.
int choiceContentHeight(bool showsPath) {
    const int texts = lineHeight(Font::body, true) + (showsPath ? 4 + lineHeight(Font::caption) : 0);
    return rowPadding + std::max({texts, capsuleHeight(), 18}) + rowPadding;
}

// Name line, 3-pixel gap, path line: the same offsets paint uses for a header.
int headerContentHeight() {
    return QFontMetrics(style::font(Font::headline)).height() + 3 + lineHeight(Font::caption);
}

// The space above and below a row's content inside its rect.
QMargins rowMargins(const QModelIndex& index) {
    // Only the list's first row carries the list's top inset; e.g. a first header gets 12 + 12 =
    // 24 above its content and 10 below.
    int top = isFirstRow(index) ? listInset : 0;
    int bottom = 0;
    switch (kindOf(index)) {
    case Kind::projectHeader:
        top += cardInset;
        bottom = headerGap;
        break;
    case Kind::projectButtons:
        bottom = headerGap;
        break;
    // The last choice of a card closes it: cardInset inside, then the gap to the next card, e.g.
    // 12 + 14 = 26, or listInset if the list ends there. Other card choices are 8 apart; all-names
    // rows are 10 apart, and the last has 12.
    case Kind::choice:
        if (inCard(index))
            bottom = lastInCard(index) ? cardInset + (isLastRow(index) ? listInset : cardGap) : cardRowGap;
        else
            bottom = isLastRow(index) ? listInset : listRowGap;
        break;
    }
    // Card rows are inset by the list and by the card, 12 + 12 = 24 on each side; all-names rows
    // by 12. Choices in a card move 2 more pixels to the right.
    const int horizontal = listInset + (inCard(index) ? cardInset : 0);
    return {horizontal + (kindOf(index) == Kind::choice && inCard(index) ? 2 : 0), top, horizontal, bottom};
}

} // namespace

UploadResultsDelegate::UploadResultsDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// A row's height is its margins plus its content, so paint's contentRect fills the content part
// exactly.
QSize UploadResultsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QMargins margins = rowMargins(index);
    int content = 0;
    switch (kindOf(index)) {
    case Kind::projectHeader:
        content = headerContentHeight();
        break;
    case Kind::projectButtons:
        // The placed widget covers the whole row and its hint includes the row's margins, so they
        // are taken off before its height is compared with the content.
        content = buttonHeight();
        // The real buttons decide, once the view has placed them.
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            if (const QWidget* buttons = view->indexWidget(index))
                content = std::max(content, buttons->sizeHint().height() - margins.top() - margins.bottom());
        break;
    case Kind::choice:
        content = choiceContentHeight(!inCard(index));
        break;
    }
    // 400 is used as the width while the option has no width yet.
    return {option.rect.width() > 0 ? option.rect.width() : 400, margins.top() + content + margins.bottom()};
}

void UploadResultsDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                 const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

QMargins UploadResultsDelegate::contentMargins(const QModelIndex& index) {
    return rowMargins(index);
}

// paint and checkBoxRect lay out inside this rect, so drawn parts and hit areas line up.
QRect UploadResultsDelegate::contentRect(const QModelIndex& index, const QRect& rowRect) {
    return rowRect.marginsRemoved(rowMargins(index));
}

// The list's top inset plus, for each row, the path-showing content and the 10-pixel list gap;
// e.g. count 3 gives 12 + 3 × (content + 10). This matches sizeHint for every row except the
// list's last, whose bottom margin is 12.
int UploadResultsDelegate::allNamesRowsHeight(int count) {
    return listInset + count * (choiceContentHeight(true) + listRowGap);
}

QRect UploadResultsDelegate::checkBoxRect(const QWidget* widget, const QModelIndex& index,
                                          const QRect& rowRect) {
    // Without a widget the application style supplies the indicator size.
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
    const QRect content = contentRect(index, rowRect);
    // The indicator sits at the content's left edge, centred vertically; e.g. a height of 16 puts
    // its top 8 pixels above the content's centre.
    return {content.left(), content.center().y() - h / 2, w, h};
}

void UploadResultsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // Paired with restore at the end, so pen, font, brush and clip changes stay inside this row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const Kind kind = kindOf(index);
    const QColor ink = style::color(EnvColor::ink);
    const QColor muted = style::color(EnvColor::muted);

    if (inCard(index)) {
        // The card's fill runs through its rows; only its first and last rows round their corners.
        const QMargins margins = rowMargins(index);
        // The card spans the row minus the list inset on each side, and by default runs the full
        // row height so it joins its neighbours.
        QRect card(row.left() + listInset, row.top(), row.width() - 2 * listInset, row.height());
        if (kind == Kind::projectHeader)
            card.setTop(row.top() + margins.top() - cardInset);
        if (kind == Kind::choice && lastInCard(index))
            card.setBottom(row.bottom() - (margins.bottom() - cardInset));
        QRect shape = card;
        // Edges that continue into a neighbouring row are pushed 2 × radius past the clip, so
        // their rounded corners are cut off. Only the header's top and the last choice's bottom
        // stay rounded.
        if (kind != Kind::projectHeader)
            shape.setTop(shape.top() - 2 * cardRadius);
        if (!(kind == Kind::choice && lastInCard(index)))
            shape.setBottom(shape.bottom() + 2 * cardRadius);
        QPainterPath path;
        path.addRoundedRect(QRectF(shape), cardRadius, cardRadius);
        // Clipping is on only for the fill and is switched off before the row's content is drawn.
        painter->setClipRect(card);
        painter->fillPath(path, style::withAlpha(style::color(EnvColor::panel), 0.72));
        painter->setClipping(false);
    }

    const QRect content = contentRect(index, row);
    switch (kind) {
    case Kind::projectHeader: {
        const QRect icon(content.left(), content.top(), iconColumn, 18);
        painter->drawPixmap(icon.adjusted(1, 1, -1, -1),
                            style::symbol("folder", style::color(EnvColor::accent)).pixmap(16, 16));
        const QString count = index.data(UploadResultsModel::groupCountRole).toString();
        const QFont countFont = style::font(Font::caption, QFont::DemiBold);
        const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
        const int textLeft = content.left() + iconColumn + 10;
        // The name leaves room for the count plus a 10-pixel gap, and is clamped at 0 so a narrow
        // row gets no negative width.
        const int textWidth = std::max(0, content.right() - countWidth - 10 - textLeft);
        const QFont nameFont = style::font(Font::headline);
        const int nameHeight = QFontMetrics(nameFont).height();
        painter->setFont(nameFont);
        painter->setPen(ink);
        painter->drawText(QRect(textLeft, content.top(), textWidth, nameHeight),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(nameFont).elidedText(oneLine(index.data(Qt::DisplayRole).toString()),
                                                            Qt::ElideRight, textWidth));
        const QFont pathFont = style::font(Font::caption);
        painter->setFont(pathFont);
        painter->setPen(muted);
        // The path line sits 3 pixels below the name, as headerContentHeight counts, and is elided
        // in the middle.
        painter->drawText(
            QRect(textLeft, content.top() + nameHeight + 3, textWidth, lineHeight(Font::caption)),
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(pathFont).elidedText(
                oneLine(index.data(UploadResultsModel::projectPathRole).toString()), Qt::ElideMiddle,
                textWidth));
        painter->setFont(countFont);
        // The count, e.g. "2 of 5", is right-aligned on the name's line.
        painter->drawText(QRect(content.right() - countWidth, content.top(), countWidth, nameHeight),
                          Qt::AlignRight | Qt::AlignVCenter, count);
        break;
    }
    case Kind::projectButtons:
        // The card's real buttons lie over it.
        break;
    case Kind::choice: {
        QStyleOptionButton box;
        box.rect = checkBoxRect(option.widget, index, row);
        // The box is always drawn enabled; on or off follows the model's check state.
        box.state =
            QStyle::State_Enabled |
            (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        // The style shows keyboard focus only while the window moves it by keyboard.
        box.state |= option.state & (QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange);
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);

        const QFont capsuleFont = style::font(Font::caption, QFont::DemiBold);
        const QFontMetrics capsuleMetrics(capsuleFont);
        const QString fileName = oneLine(index.data(UploadResultsModel::fileNameRole).toString());
        const QString scope = oneLine(index.data(UploadResultsModel::scopeRole).toString());
        // Capsule width is the file name's width plus 16, capped at a third of the content; e.g.
        // 300-pixel content caps it at 100.
        const int capsuleWidth =
            std::min(capsuleMetrics.horizontalAdvance(fileName) + 16, content.width() / 3);
        const QRect capsule(content.right() - capsuleWidth, content.center().y() - capsuleHeight() / 2,
                            capsuleWidth, capsuleHeight());
        painter->setPen(Qt::NoPen);
        painter->setBrush(style::quaternaryFill(1.0));
        painter->drawRoundedRect(capsule, capsule.height() / 2.0, capsule.height() / 2.0);
        painter->setFont(capsuleFont);
        painter->setPen(muted);
        // The text is inset 6 pixels on each side, so it is elided to the capsule width minus 12.
        painter->drawText(capsule.adjusted(6, 0, -6, 0), Qt::AlignCenter,
                          capsuleMetrics.elidedText(fileName, Qt::ElideMiddle, capsuleWidth - 12));
        // The scope is capped at a quarter of the content width and right-aligned 10 pixels left
        // of the capsule.
        const int scopeWidth = std::min(capsuleMetrics.horizontalAdvance(scope), content.width() / 4);
        const QRect scopeRect(capsule.left() - 10 - scopeWidth, content.top(), scopeWidth, content.height());
        painter->drawText(scopeRect, Qt::AlignRight | Qt::AlignVCenter,
                          capsuleMetrics.elidedText(scope, Qt::ElideRight, scopeWidth));

        // The key runs from 8 pixels right of the box to 10 pixels before the scope; the width is
        // clamped at 0 when the row is too narrow.
        const int textLeft = box.rect.right() + 1 + 8;
        const int textWidth = std::max(0, scopeRect.left() - 10 - textLeft);
        // Only all-names rows show a path line; a card's header already shows its project's path.
        const bool showsPath = !inCard(index);
        const QFont keyFont = style::font(Font::body, QFont::Normal, true);
        const int keyHeight = QFontMetrics(keyFont).height();
        const int textsHeight = keyHeight + (showsPath ? 4 + lineHeight(Font::caption) : 0);
        // The key and its optional path line are centred together in the content.
        const int top = content.center().y() - textsHeight / 2;
        painter->setFont(keyFont);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(QRect(textLeft, top, textWidth, keyHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(keyFont).elidedText(oneLine(index.data(Qt::DisplayRole).toString()),
                                                           Qt::ElideRight, textWidth));
        if (showsPath) {
            const QFont pathFont = style::font(Font::caption);
            painter->setFont(pathFont);
            painter->setPen(muted);
            painter->drawText(QRect(textLeft, top + keyHeight + 4, textWidth, lineHeight(Font::caption)),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(pathFont).elidedText(
                                  oneLine(index.data(UploadResultsModel::projectPathRole).toString()),
                                  Qt::ElideMiddle, textWidth));
        }
        break;
    }
    }
    painter->restore();
}

} // namespace quorvel
