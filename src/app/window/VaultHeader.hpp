#pragma once

#include "app/widgets/Style.hpp"

#include <QWidget>
#include <string>

class QLabel;
class QLineEdit;
class QToolButton;

namespace quorvel {

class FocusState;

// The second bar: the shown vault's name and folder, the variable filter and the two buttons that enter
// edit mode.
class VaultHeader : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        // Absent: no vault at all.
        const std::string* vaultName = nullptr;
        const std::string* projectPath = nullptr;
        std::string variableSearchText;
        bool hasSelectedVariable = false;
    };

    explicit VaultHeader(FocusState& focus, QWidget* parent = nullptr);
    void render(const Inputs& inputs);
    void restyle() { styles_.apply(); }
    QLineEdit* filterField() const { return filter_; }
    void setFilterHint(const QString& hint);
    // With the filter box and the title block at their narrowest.
    QSize minimumSizeHint() const override;

signals:
    void filterEdited(std::string text);
    void addRequested();
    void editRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void elide();
    int widthBesideTitleAndFilter() const;

    style::ThemedStyles styles_;
    QWidget* titleBlock_ = nullptr;
    QWidget* filterBox_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* path_ = nullptr;
    QWidget* pathSymbol_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QLabel* hint_ = nullptr;
    QToolButton* add_ = nullptr;
    QToolButton* edit_ = nullptr;
    QString fullTitle_;
    QString fullPath_;
};

} // namespace quorvel
