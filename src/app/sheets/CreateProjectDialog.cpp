/*
 * Builds the create-project sheet and mirrors it one way. Edits and clicks leave as signals
 * carrying std::string, and setInputs renders the window's values back into the fields and enables
 * Create Folder according to canCreateProject. The dialog keeps no copy of the texts, so between
 * an edit and the next setInputs the window's values are the only source.
 */
#include "app/sheets/CreateProjectDialog.hpp"

#include "app/logic/CreateProjectRules.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/SheetChrome.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

CreateProjectDialog::CreateProjectDialog(QWidget* parent) : SheetDialog(parent, 520, 330) {
    setObjectName("createProjectSheet");
    setWindowTitle(tr("Create New Project"));
    auto* layout = makeOwned<QVBoxLayout>(content());
    layout->setContentsMargins(28, 28, 28, 0);
    layout->setSpacing(22);
    layout->addWidget(sheetChrome::titleRow(styles(), this, tr("Create New Project"), "folder.badge.plus"));

    auto* fields = addNestedLayout<QVBoxLayout>(layout);
    fields->setSpacing(14);
    name_ = sheetChrome::lineField(styles(), this, "projectNameField", tr("Project name"));
    sheetChrome::captionedRow(styles(), this, fields, tr("Name"))->addWidget(name_, 1);

    auto* parentRow = sheetChrome::captionedRow(styles(), this, fields, tr("Parent folder"));
    parent_ = sheetChrome::lineField(styles(), this, "parentFolderField", tr("Parent folder"));
    parentRow->addWidget(parent_, 1);
    auto* choose = sheetChrome::plainButton(this, tr("Choose"), "folder");
    choose->setObjectName("chooseFolderButton");
    parentRow->addWidget(choose);

    layout->addStretch(1);
    auto* footer = addFooter({28, 22, 28, 28});
    auto* cancel = sheetChrome::plainButton(this, tr("Cancel"));
    cancel->setObjectName("cancelButton");
    footer->addWidget(cancel);
    footer->addStretch(1);
    create_ = sheetChrome::prominentButton(styles(), this, tr("Create Folder"), "checkmark");
    create_->setObjectName("createFolderButton");
    footer->addWidget(create_);
    disarmDefaultButtons();

    // textEdited fires only for typing, not for setText, so the render in setInputs never loops
    // back into these signals.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit projectNameEdited(qtText::toStdString(text)); });
    connect(parent_, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit parentPathEdited(qtText::toStdString(text)); });
    connect(choose, &QPushButton::clicked, this, &CreateProjectDialog::chooseFolderRequested);
    connect(cancel, &QPushButton::clicked, this, &CreateProjectDialog::cancelRequested);
    connect(create_, &QPushButton::clicked, this, &CreateProjectDialog::createRequested);
    // Closing the sheet any other way counts as Cancel, so the window handles a single exit path.
    connect(this, &SheetDialog::closeRequested, this, &CreateProjectDialog::cancelRequested);
    // Renders empty texts once, so Create Folder starts in whatever state the rules give for no
    // input.
    setInputs({});
}

void CreateProjectDialog::setInputs(const CreateProjectInputs& inputs) {
    sheetChrome::setTextIfDifferent(name_, inputs.projectName);
    sheetChrome::setTextIfDifferent(parent_, inputs.parentPath);
    // Enabled from the values passed in, not from the fields' current text, so the button follows
    // the window's state.
    create_->setEnabled(canCreateProject(inputs.projectName, inputs.parentPath));
}

} // namespace quorvel
