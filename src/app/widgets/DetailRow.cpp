#include "app/widgets/DetailRow.hpp"

#include "app/theme/SymbolView.hpp"
#include "app/widgets/FittedLabel.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/Style.hpp"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <memory>

namespace quorvel {

namespace {

// A row that acts is announced as a button and pressed through the tool's action; the others stay plain.
class DetailRowAccessible final : public QAccessibleWidget {
public:
    explicit DetailRowAccessible(DetailRow* row) : QAccessibleWidget(row) {}

    QAccessible::Role role() const override {
        return acts() ? QAccessible::Button : QAccessibleWidget::role();
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (acts())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override {
        if (name != pressAction())
            QAccessibleWidget::doAction(name);
        else if (acts())
            row()->press();
    }

private:
    // A tool may still hold the interface of a row that is gone.
    DetailRow* row() const { return static_cast<DetailRow*>(widget()); }
    bool acts() const { return row() != nullptr && row()->acts(); }
};

QAccessibleInterface* detailRowAccessible(const QString&, QObject* object) {
    auto* row = qobject_cast<DetailRow*>(object);
    // Qt's accessibility cache owns the interface.
    return row ? std::make_unique<DetailRowAccessible>(row).release() : nullptr;
}

} // namespace

DetailRow::DetailRow(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    static const bool accessible = (QAccessible::installFactory(&detailRowAccessible), true);
    (void)accessible;
    setAttribute(Qt::WA_Hover);
    setAccessibleName(title);
    auto* row = makeOwned<QHBoxLayout>(this);
    row->setContentsMargins(0, 12, 0, 12);
    titleLabel_ = makeOwned<QLabel>(this, title);
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(titleLabel_);
    // A long key keeps to two lines, cut in the middle so that its end stays in view.
    value_ = makeOwned<FittedLabel>(this, 2, ElidedLabel::Elision::middle);
    value_->setObjectName("detailValue");
    value_->setFont(style::font(style::Font::caption, QFont::Normal, true));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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
    value_->setFullText(shown);
    copy_->setVisible(acts_);
    // A row without an action reports hover but shows no change and takes no click. Tab alone focuses a
    // row that acts: a click copies without leaving a focus frame behind.
    setCursor(acts_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(acts_ ? Qt::TabFocus : Qt::NoFocus);
    const QString description = acts_ ? content.hoverText.value_or(tr("Click to copy")) : QString();
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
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

void DetailRow::press() {
    if (acts_)
        emit clicked();
}

void DetailRow::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        press();
}

void DetailRow::keyPressEvent(QKeyEvent* event) {
    const bool presses = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                         event->key() == Qt::Key_Enter || event->key() == Qt::Key_Select;
    if (!acts_ || !presses || event->isAutoRepeat()) {
        QWidget::keyPressEvent(event);
        return;
    }
    press();
}

void DetailRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void DetailRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void DetailRow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}

} // namespace quorvel
