/*
 * Supplies the Qt folder dialog behind FolderPicker. The dialog opens window-modal and
 * non-blocking in the nearest existing folder of the request, and reports the choice through the
 * callback when it finishes.
 */
#include "app/sheets/FolderPicker.hpp"

#include "app/sheets/ParentOwned.hpp"

#include <QFile>
#include <QFileDialog>
#include <filesystem>
#include <system_error>

namespace quorvel {

namespace {

// Walks up the parents until one is a directory: "/home/u/gone/deeper" ends at "/home/u" when gone
// is missing. A relative "gone" ends empty, and the root stops the loop because it is its own
// parent. The error_code keeps is_directory from throwing.
std::string nearestExistingFolder(std::filesystem::path path) {
    std::error_code error;
    while (!path.empty() && !std::filesystem::is_directory(path, error)) {
        if (path == path.parent_path())
            break;
        path = path.parent_path();
    }
    return path.string();
}

class QtFolderPicker : public FolderPicker {
public:
    void chooseFolder(QWidget* parent, const FolderRequest& request, Done done) override {
        auto* dialog = makeOwned<QFileDialog>(parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setDirectory(QFile::decodeName(nearestExistingFolder(request.startDirectory).c_str()));
        if (!request.message.isEmpty())
            dialog->setWindowTitle(request.message);
        if (!request.acceptLabel.isEmpty())
            dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
        QObject::connect(dialog, &QFileDialog::finished, dialog,
                         [dialog, done = std::move(done)](int result) {
                             // Cancel, or an accept with no selection, gives nullopt. A chosen
                             // path goes back through encodeName, the inverse of the decodeName
                             // used to open the dialog.
                             const QStringList files = dialog->selectedFiles();
                             if (result == QDialog::Accepted && !files.isEmpty())
                                 done(QFile::encodeName(files.front()).toStdString());
                             else
                                 done(std::nullopt);
                         });
        dialog->open();
    }
};

} // namespace

std::shared_ptr<FolderPicker> FolderPicker::platform() {
    return std::make_shared<QtFolderPicker>();
}

} // namespace quorvel
