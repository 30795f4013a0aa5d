#pragma once

#include "app/sheets/SheetDialog.hpp"

class QPushButton;

namespace quorvel {

// The first-run sheet: three ways to start and "Later", the default action. Each button only signals;
// the title bar's close signals `dismissRequested` like "Later", so every way out marks it seen.
class WelcomeTutorialDialog : public SheetDialog {
    Q_OBJECT

public:
    explicit WelcomeTutorialDialog(QWidget* parent);

signals:
    void scanFoldersRequested();
    void uploadProjectRequested();
    void createProjectRequested();
    void dismissRequested();
};

} // namespace quorvel
