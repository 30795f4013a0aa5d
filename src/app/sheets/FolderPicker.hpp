#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace quorvel {

struct FolderRequest {
    // "~" already expanded; the panel opens in its nearest existing folder.
    std::string startDirectory;
    // Shown in the panel's title; the platform's default when empty.
    QString message;
    // The confirming button's text; the platform's default when empty.
    QString acceptLabel;
};

// Asks the user for one folder, window-modal on `parent`, without blocking; `done` gets the chosen path,
// or nothing when the user cancelled. Tests answer it in code.
class FolderPicker {
public:
    using Done = std::function<void(std::optional<std::string>)>;

    virtual ~FolderPicker() = default;
    virtual void chooseFolder(QWidget* parent, const FolderRequest& request, Done done) = 0;

    // The platform's folder dialog, never the portal's, so the approval wording always shows.
    static std::shared_ptr<FolderPicker> platform();
};

} // namespace quorvel
