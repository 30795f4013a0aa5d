#pragma once

#include "app/sheets/SheetDialog.hpp"

#include <string>

class QLineEdit;
class QPushButton;

namespace quorvel {

struct CreateProjectInputs {
    std::string projectName;
    std::string parentPath;
};

// The create-project sheet: it edits the window's two texts and signals; the work is the model's.
class CreateProjectDialog : public SheetDialog {
    Q_OBJECT

public:
    explicit CreateProjectDialog(QWidget* parent);

    // A full render from the window's values.
    void setInputs(const CreateProjectInputs& inputs);

signals:
    void projectNameEdited(const std::string& name);
    void parentPathEdited(const std::string& path);
    void cancelRequested();
    void createRequested();
    void chooseFolderRequested();

private:
    QLineEdit* name_ = nullptr;
    QLineEdit* parent_ = nullptr;
    QPushButton* create_ = nullptr;
};

} // namespace quorvel
