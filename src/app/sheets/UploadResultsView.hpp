#pragma once

#include "app/logic/UploadChoices.hpp"
#include "app/widgets/Style.hpp"

#include <QListView>
#include <QPointer>
#include <set>
#include <string>
#include <vector>

namespace quorvel {

class UploadResultsModel;

// The result list of the upload sheet: project cards or one list of all names, drawn by a delegate so
// that thousands of found variables stay quick. A click on a row, or Space on the row under the cursor,
// toggles its tick; the cursor moves over ticks only. Each card's "Select Project" (adds the card's choices)
// and "Clear Project" (removes them) are real buttons over its button row, in the Tab order after the list.
// Each action reports the whole new selection once.
class UploadResultsView : public QListView {
    Q_OBJECT

public:
    explicit UploadResultsView(QWidget* parent);

    void setChoices(const std::vector<UploadVariableChoice>& choices, UploadDetectedViewMode mode);
    void setTicked(const std::set<std::string>& selection);
    UploadResultsModel& resultsModel() const { return *model_; }
    // After an appearance change: the cards' buttons take the new colours.
    void restyle() const;

    // Room for the first rows of either view whole: a sheet with less room scrolls its own content instead.
    QSize minimumSizeHint() const override;

    // Where a row's checkbox is, in viewport coordinates, for the clicks and for tests.
    QRect checkBoxRect(int row) const;

signals:
    void selectionEdited(const std::set<std::string>& selection);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void toggle(int row);
    void editCard(int row, bool select);
    void retireCardButtons();
    void placeCardButtons();

    UploadResultsModel* model_ = nullptr;
    // One strip of buttons per card, rebuilt with the rows; their colours follow the appearance.
    std::vector<QPointer<QWidget>> cardButtons_;
    style::ThemedStyles cardStyles_;
};

} // namespace quorvel
