#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

// "Rename Vault": the name field, "Cancel" and "Rename", which stays disabled while the name is blank.
// It never closes itself: every way out is reported and the window closes it.
class RenameVaultDialog : public QDialog {
    Q_OBJECT

public:
    explicit RenameVaultDialog(QWidget* parent = nullptr);

    void render(const std::string& name);
    QLineEdit* nameField() const { return name_; }
    QPushButton* renameButton() const { return rename_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    void nameEdited(std::string name);
    void renameRequested();
    void cancelRequested();

public slots:
    // Escape and the title-bar close land here: the same as "Cancel".
    void reject() override;

private:
    QLineEdit* name_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* rename_ = nullptr;
};

} // namespace quorvel
