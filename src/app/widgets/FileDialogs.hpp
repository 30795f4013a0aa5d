#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quorvel {

// The file importer and the folder panels, behind one seam that tests answer. Every call returns at once;
// `done` runs later on the GUI thread, exactly once, with the chosen path or nothing when the user
// cancelled or the panel failed. Nothing is called when the parent is gone by then.
class FileDialogs {
public:
    struct FolderRequest {
        // "~" is expanded; a missing folder starts at its nearest existing ancestor.
        std::string startDirectory;
        // The panel's message; empty for the default title.
        QString title;
        // The accept button's text; empty for the default.
        QString acceptLabel;
    };
    using Done = std::function<void(std::optional<std::filesystem::path>)>;

    virtual ~FileDialogs() = default;
    // One existing plain-text file (.env files are hidden files on Linux: the panel shows them).
    virtual void chooseDotenvFile(QWidget* parent, Done done) = 0;
    virtual void chooseFolder(QWidget* parent, const FolderRequest& request, Done done) = 0;

    // The platform's panels, window-modal on the parent.
    static std::shared_ptr<FileDialogs> platform();
};

} // namespace quorvel
