/*
 * Builds the About dialog once in its constructor: three centred plain-text labels for the name,
 * the application version and a description, and an OK box that accepts the dialog. The layout
 * fixes the dialog to its size hint, and a strut widens it so the window title fits.
 */
#include "app/shell/AboutDialog.hpp"

#include "app/widgets/ParentOwned.hpp"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Room the title bar takes beside the title: the window manager's buttons and margins.
constexpr int titleBarButtonsWidth = 160;
// The name's point size grows by this factor, so a 10-point default becomes 14.
constexpr double nameScale = 1.4;

// Plain text keeps the version or any other text from being read as rich text; labels are added to
// the layout in call order.
QLabel* plainLabel(QWidget* parent, QVBoxLayout* layout, const char* objectName, const QString& text) {
    auto* label = makeOwned<QLabel>(parent, text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label);
    return label;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("aboutBox");
    setWindowTitle(QStringLiteral("About Quorvel"));

    auto* layout = makeOwned<QVBoxLayout>(static_cast<QWidget*>(this));
    // The dialog takes the layout's size hint and cannot be resized, so the strut below sets its
    // width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QLabel* name = plainLabel(this, layout, "aboutName", QStringLiteral("Quorvel"));
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * nameScale);
    name->setFont(nameFont);
    plainLabel(this, layout, "aboutVersion",
               QStringLiteral("Version ") + QCoreApplication::applicationVersion());
    plainLabel(this, layout, "aboutDescription",
               QStringLiteral("Keep your projects' environment variables in the system keyring"));

    auto* buttons = makeOwned<QDialogButtonBox>(static_cast<QWidget*>(this), QDialogButtonBox::Ok);
    buttons->setObjectName("aboutButtons");
    buttons->button(QDialogButtonBox::Ok)->setObjectName("aboutOk");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // The window manager draws the title in the dialog's width alone: make room for it.
    layout->addStrut(fontMetrics().horizontalAdvance(windowTitle()) + titleBarButtonsWidth);
}

} // namespace quorvel
