#pragma once

#include <QStringList>
#include <optional>

namespace quorvel {

// The program's options, read before the application object exists, so that --help and --version answer
// without a display, a keyring or PAM. Qt's own options (-platform, -style and the like) are accepted and
// left to QApplication, which reads them from the same arguments.
class CommandLine {
public:
    // The arguments as main received them, the program first.
    explicit CommandLine(QStringList arguments);

    // For --help or --version, prints the answer and returns 0; for an argument the program does not take,
    // prints the error and the usage to standard error and returns 2; otherwise prints nothing and returns
    // nothing, and the program starts.
    std::optional<int> answer() const;

private:
    QStringList arguments_;
};

} // namespace quorvel
