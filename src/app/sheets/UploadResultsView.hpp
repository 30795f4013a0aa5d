#pragma once

#include "app/logic/UploadChoices.hpp"

#include <QListView>
#include <set>
#include <string>
#include <vector>

namespace quorvel {

class UploadResultsModel;

// The result list of the upload sheet: project cards or one list of all names, drawn by a delegate so
// that thousands of found variables stay quick. A click on a row toggles its tick; "Select Project" adds
// the card's choices and "Clear Project" removes them. Each action reports the whole new selection once.
class UploadResultsView : public QListView {
    Q_OBJECT

public:
    explicit UploadResultsView(QWidget* parent);

    void setChoices(const std::vector<UploadVariableChoice>& choices, UploadDetectedViewMode mode);
    void setSelection(const std::set<std::string>& selection);
    UploadResultsModel& resultsModel() const { return *model_; }

    // Where a row's parts are, in viewport coordinates, for the clicks and for tests.
    QRect checkBoxRect(int row) const;
    QRect selectProjectRect(int row) const;
    QRect clearProjectRect(int row) const;

signals:
    void selectionEdited(const std::set<std::string>& selection);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void toggle(int row);

    UploadResultsModel* model_ = nullptr;
};

} // namespace quorvel
