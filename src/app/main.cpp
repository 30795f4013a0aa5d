#include "app/shell/CommandLine.hpp"
#include "app/shell/QuorvelDesktopApp.hpp"
#include "app/shell/SingleInstance.hpp"
#include "app/theme/ApplicationTheme.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "platform/linux/LargePageHeap.hpp"

#include <QApplication>
#include <QIcon>
#include <cstdlib>

int main(int argc, char* argv[]) {
    quorvel::restartWithLargePageHeap(argv);
    QApplication::setApplicationName("Quorvel");
    QApplication::setApplicationVersion(QUORVEL_VERSION);
    // Before the application object, which needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto status = quorvel::CommandLine(arguments).answer())
        return *status;
    QApplication app(argc, argv);
    QApplication::setDesktopFileName(
        QString::fromUtf8(quorvel::bundleIdentifier.data(), qsizetype(quorvel::bundleIdentifier.size())));
    QApplication::setQuitOnLastWindowClosed(true);
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << "/usr/share/icons");
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName("breeze");
    // Fusion with the theme's palette, light or dark as the desktop asks.
    quorvel::ApplicationTheme theme;

    // A second process would run a second service over the same keyring item and save over the first.
    quorvel::SingleInstance instance;
    if (!instance.claim())
        return 0;

    quorvel::QuorvelDesktopApp desktopApp;
    QObject::connect(&instance, &quorvel::SingleInstance::activationRequested, &desktopApp,
                     &quorvel::QuorvelDesktopApp::activate);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &desktopApp, [&desktopApp] {
        // A worker stuck in the keyring's own prompt must not keep the program alive.
        if (!desktopApp.shutDown())
            std::_Exit(0);
    });
    return app.exec();
}
