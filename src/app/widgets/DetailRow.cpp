#include "app/widgets/DetailRow.hpp"

#include "app/theme/SymbolView.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/Style.hpp"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace quorvel {

DetailRow::DetailRow(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    setAttribute(Qt::WA_Hover);
    auto* row = makeOwned<QHBoxLayout>(this);
    row->setContentsMargins(0, 12, 0, 12);
    titleLabel_ = makeOwned<QLabel>(this, title);
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(titleLabel_);
    value_ = makeOwned<QLabel>(this);
    value_->setObjectName("detailValue");
    value_->setTextFormat(Qt::PlainText);
    value_->setFont(style::font(style::Font::caption, QFont::Normal, true));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_->setWordWrap(true);
    value_->setMaximumHeight(value_->fontMetrics().lineSpacing() * 2 + 2);
    // The value takes all the room beside the title: a wrapping label asks only for a narrow width, and a
    // short date or key would break onto a second line.
    row->addWidget(value_, 1);
    copy_ = makeOwned<SymbolView>(this, "doc.on.doc", EnvColor::accent, 14);
    copy_->setObjectName("detailCopySymbol");
    row->addWidget(copy_);
    restyle();
}

void DetailRow::render(const Content& content, const std::optional<std::string>& hoveredRow,
                       const std::optional<std::string>& copiedRow) {
    acts_ = content.acts;
    const std::string title = qtText::toStdString(title_);
    const bool hovered = hoveredRow == title;
    QString feedback;
    if (copiedRow == title)
        feedback = content.copiedText.value_or(tr("Copied"));
    else
        feedback = content.hoverText.value_or(tr("Click to copy"));
    const bool showFeedback = hovered && acts_;
    const QString shown = showFeedback ? feedback : content.value;
    if (value_->text() != shown)
        value_->setText(shown);
    copy_->setVisible(acts_);
    // A row without an action reports hover but shows no change and takes no click.
    setCursor(acts_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (feedback_ != showFeedback) {
        feedback_ = showFeedback;
        restyle();
    }
}

QString DetailRow::shownText() const {
    return value_->text();
}

void DetailRow::restyle() {
    const auto colour = [](EnvColor c) {
        return QStringLiteral("color: %1;").arg(style::css(style::color(c)));
    };
    titleLabel_->setStyleSheet(colour(EnvColor::ink));
    value_->setStyleSheet(colour(feedback_ ? EnvColor::accent : EnvColor::muted));
}

void DetailRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit hoverChanged(true);
}

void DetailRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit hoverChanged(false);
}

void DetailRow::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (acts_ && event->button() == Qt::LeftButton)
        emit clicked();
}

} // namespace quorvel
