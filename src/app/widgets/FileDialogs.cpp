/*
 * Provides the platform FileDialogs. Each choice builds a non-native QFileDialog owned by the
 * parent, points it at a folder that exists and hands it to run. run opens it window-modal without
 * blocking and calls the Done callback once, with the chosen path or with nothing on cancel.
 */
#include "app/widgets/FileDialogs.hpp"

#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "core/support/Paths.hpp"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <system_error>

namespace quorvel {

namespace {

// Climbs from the expanded start path to the first ancestor that is a directory; ~/a/missing/file,
// for example, gives ~/a if that exists. An empty path, or one with no such ancestor, falls back
// to the home directory, and a filesystem error counts as not a directory.
QString nearestExistingFolder(const std::string& start) {
    std::filesystem::path folder = paths::expandTilde(start);
    std::error_code error;
    while (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        const std::filesystem::path parent = folder.parent_path();
        // A root's parent_path is the root itself, so the climb stops there.
        if (parent == folder)
            break;
        folder = parent;
    }
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        folder = paths::homeDirectory();
    return qtText::toQString(folder.string());
}

// Opens the dialog with open() and reports its answer once; the dialog deletes itself afterwards.
void run(QFileDialog* dialog, FileDialogs::Done done) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        std::optional<std::filesystem::path> chosen;
        const QStringList files = dialog->selectedFiles();
        // Only an accepted dialog with a selection yields a path; anything else reports an empty
        // optional.
        if (result == QDialog::Accepted && !files.isEmpty())
            chosen = std::filesystem::path(qtText::toStdString(files.front()));
        done(std::move(chosen));
    });
    dialog->open();
}

class PlatformFileDialogs final : public FileDialogs {
public:
    void chooseDotenvFile(QWidget* parent, Done done) override {
        auto* dialog = makeOwned<QFileDialog>(parent);
        dialog->setObjectName("dotenvFileDialog");
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        // Hidden files are listed so that dotfiles such as .env can be picked.
        dialog->setFilter(dialog->filter() | QDir::Hidden);
        dialog->setNameFilters({QStringLiteral("Dotenv and text files (.env .env.* *.env *.txt)"),
                                QStringLiteral("All files (*)")});
        dialog->setDirectory(nearestExistingFolder(paths::homeDirectory().string()));
        run(dialog, std::move(done));
    }

    void chooseFolder(QWidget* parent, const FolderRequest& request, Done done) override {
        auto* dialog = makeOwned<QFileDialog>(parent);
        dialog->setObjectName("folderDialog");
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        if (!request.title.isEmpty())
            dialog->setWindowTitle(request.title);
        if (!request.acceptLabel.isEmpty())
            dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
        dialog->setDirectory(nearestExistingFolder(request.startDirectory));
        run(dialog, std::move(done));
    }
};

} // namespace

std::shared_ptr<FileDialogs> FileDialogs::platform() {
    return std::make_shared<PlatformFileDialogs>();
}

} // namespace quorvel
