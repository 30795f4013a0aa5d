#pragma once

#include "core/model/EnvVariable.hpp"

#include <QFont>
#include <QHash>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QLabel;
class QModelIndex;
class QTableView;
class QTimer;

namespace quorvel {

class VariableTableModel;

// The variables of the shown vault with masked values, scope badges and relative dates, and the footer
// that counts the rows. A click on a value cell asks for a copy, and so do Return, Space and Copy on it;
// Copy on a key cell asks for the key. Hovering a value cell shows the hint. Tab leaves the table.
// The table only reports what the user did: the window decides and renders back.
class VariableTable : public QWidget {
    Q_OBJECT

public:
    struct Markers {
        std::optional<Uuid> hovered;
        std::optional<Uuid> copied;
    };

    VariableTable(Clock now, std::function<Markers()> markers, QWidget* parent = nullptr);

    void setVariables(const std::vector<EnvVariable>& variables);
    void show(std::vector<std::size_t> positions);
    // Selects the row of that id without reporting it; no row when it is not shown.
    void select(const std::optional<Uuid>& id);
    void repaintMarkers();
    void restyle();

    QTableView* view() const { return view_; }
    VariableTableModel* model() const { return model_; }
    int shownCount() const;

signals:
    void rowChosen(Uuid id);
    void valueClicked(Uuid id);
    void keyCopyRequested(Uuid id);
    void hoverChanged(std::optional<Uuid> id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What a click on that cell does.
    void activate(const QModelIndex& index);
    bool handleKey(const QKeyEvent& event);
    void measureKeys();
    void fitKeyColumn();
    void updateFooter();

    VariableTableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLabel* footer_ = nullptr;
    QTimer* dates_ = nullptr;
    bool selecting_ = false;
    // The width of the widest key cell of the vault.
    int widestKey_ = 0;
    // The cell width of each key measured so far, in the font and symbol size they were measured in.
    QHash<QString, int> keyWidths_;
    QFont measuredFont_;
    int measuredSymbolSize_ = 0;
};

} // namespace quorvel
