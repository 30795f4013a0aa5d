#pragma once

#include "app/logic/DotenvScanState.hpp"
#include "app/logic/UploadChoices.hpp"
#include "app/sheets/SheetDialog.hpp"

#include <set>
#include <string>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class ElidedLabel;
class UploadResultsView;

struct UploadInputs {
    std::string projectName;
    std::string projectPath;
    // The found variables without values; the sheet never sees the files.
    std::vector<UploadVariableChoice> choices;
    std::set<std::string> selection;
    // Read in place, never copied: a completed scan's files hold their values. The state's holder outlives
    // the sheet; null reads as idle.
    const DotenvScanState* scanState = nullptr;
};

// The upload-existing-project sheet: name and folder, the scan's progress and outcome, the found variables
// as project cards or one list, and the ticks. Its one state of its own is the view mode, which starts at
// Projects with each new sheet.
class UploadExistingProjectDialog : public SheetDialog {
    Q_OBJECT

public:
    explicit UploadExistingProjectDialog(QWidget* parent);

    void setInputs(const UploadInputs& inputs);
    UploadDetectedViewMode viewMode() const { return mode_; }
    UploadResultsView* results() const { return results_; }

signals:
    void projectNameEdited(const std::string& name);
    void projectPathEdited(const std::string& path);
    void selectionEdited(const std::set<std::string>& selection);
    void cancelRequested();
    void uploadRequested();
    void chooseFolderRequested();
    void scanRequested();
    void cancelScanRequested();

protected:
    void restyle() override;

private:
    void render();
    void setMode(UploadDetectedViewMode mode);
    const DotenvScanState& scanState() const;

    UploadInputs inputs_;
    UploadDetectedViewMode mode_ = UploadDetectedViewMode::projects;
    QLineEdit* name_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* scan_ = nullptr;
    QLabel* status_ = nullptr;
    QVBoxLayout* detected_ = nullptr;
    QStackedWidget* panels_ = nullptr;
    QLabel* progressLine_ = nullptr;
    ElidedLabel* currentPath_ = nullptr;
    QLabel* stateTitle_ = nullptr;
    QLabel* stateMessage_ = nullptr;
    QLabel* multiLineNote_ = nullptr;
    QToolButton* projectsMode_ = nullptr;
    QToolButton* allNamesMode_ = nullptr;
    UploadResultsView* results_ = nullptr;
    QPushButton* upload_ = nullptr;
};

} // namespace quorvel
