#pragma once

#include <QDialog>

namespace quorvel {

// Help > About: the program's name, version and what it is for, wide enough that neither its texts nor
// its title are cut.
class AboutDialog final : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace quorvel
