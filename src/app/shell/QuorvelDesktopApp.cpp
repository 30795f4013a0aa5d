#include "app/shell/QuorvelDesktopApp.hpp"

#include "app/auth/QtPamConversation.hpp"
#include "app/clipboard/ClipboardPort.hpp"
#include "app/shell/AppServices.hpp"
#include "app/shell/BlockedCloseFilter.hpp"
#include "app/shell/MenuCommands.hpp"
#include "app/shell/UpdateController.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/window/ShellWindow.hpp"
#include "app/window/WindowContext.hpp"
#include "core/support/BundleIdentifier.hpp"
#include "platform/linux/PamWorkers.hpp"
#include "platform/linux/SecretServiceKeychain.hpp"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QSettings>
#include <QThread>
#include <algorithm>

#ifndef QUORVEL_UPDATE_FEED
#define QUORVEL_UPDATE_FEED ""
#endif

// The bundled resources live in a static library, so they are registered by hand; outside any namespace.
static void registerBundledResources() {
    Q_INIT_RESOURCE(app);
}

namespace quorvel {

namespace {

// The conversation is a GUI object, yet a job or a PAM worker that ends late may let go of it last, on its
// own thread: whoever does, it is deleted on the GUI thread.
std::shared_ptr<QtPamConversation> makeConversation() {
    return std::shared_ptr<QtPamConversation>(std::make_unique<QtPamConversation>().release(),
                                              [](QtPamConversation* conversation) {
                                                  if (QThread::currentThread() == conversation->thread())
                                                      delete conversation;
                                                  else
                                                      conversation->deleteLater();
                                              });
}

} // namespace

QuorvelDesktopApp::QuorvelDesktopApp(DependencyFactory makeDependencies, QObject* parent) : QObject(parent) {
    // Several service threads, so that one call waiting at the prompt never holds up another.
    servicePool_->setMaxThreadCount(4);
    // Two, so that a replaced scan still unwinding never delays the new one.
    scanPool_->setMaxThreadCount(2);

    conversation_ = makeConversation();
    if (!makeDependencies)
        makeDependencies = productionDependencies;
    AppModel::Dependencies dependencies =
        makeDependencies(conversation_, servicePool_.get(), scanPool_.get());
    clipboard_ = dependencies.clipboard;
    model_ = std::make_unique<AppModel>(std::move(dependencies));

    updates_ = makeUpdateController(QUrl(QStringLiteral(QUORVEL_UPDATE_FEED)));
    updates_->start();
    installApplicationIcon();

    ShellWindow shell = makeShellWindow(*model_);
    window_ = std::move(shell.window);
    windowContext_ = shell.context;
    conversation_->setWindow(window_.get());
    menu_ = makeOwned<MenuCommands>(window_.get(), *model_, *updates_);
    window_->show();
    activate();
    qApp->installEventFilter(this);
    closeFilter_ = std::make_unique<BlockedCloseFilter>(*window_, [this] { quitPastTheDialog(); });
    qApp->installNativeEventFilter(closeFilter_.get());
}

QuorvelDesktopApp::~QuorvelDesktopApp() {
    qApp->removeNativeEventFilter(closeFilter_.get());
    qApp->removeEventFilter(this);
    // The quit has waited its bound already, when there was one.
    if (!shutDown_)
        shutDown();
    // A job still running past the bound (in the keyring's own prompt, on a hung mount) keeps what it uses
    // alive itself and reaches nothing else of the program; its pool is left to the application, which
    // deletes it last, rather than waited for here without a bound.
    for (std::unique_ptr<QThreadPool>* pool : {&servicePool_, &scanPool_}) {
        if (!(*pool)->waitForDone(0))
            pool->release()->setParent(QCoreApplication::instance());
        pool->reset();
    }
    window_.reset();
}

bool QuorvelDesktopApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const QKeySequence typed(static_cast<QKeyEvent*>(event)->keyCombination());
    if (!menu_->quit()->shortcuts().contains(typed))
        return false;
    // Only in a window of its own that belongs to the main window: there the menu's shortcut is blocked.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() == window_.get())
        return false;
    if (!belongsTo(widget->window(), window_.get()))
        return false;
    quitPastTheDialog();
    return true;
}

void QuorvelDesktopApp::quitPastTheDialog() {
    // The menu's own quit: it closes the open dialogs as their title-bar close would (the prompt's as its
    // Cancel), and the conversation only closes at shutdown, once the quit is under way. A quit that does
    // not happen leaves it working.
    menu_->quit()->trigger();
}

void QuorvelDesktopApp::installApplicationIcon() {
    registerBundledResources();
    const QString name = QString::fromUtf8(bundleIdentifier.data(), qsizetype(bundleIdentifier.size()));
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/icons/org.quorvel.Quorvel.svg"));
    if (icon.isNull())
        return;
    QApplication::setWindowIcon(icon);
}

bool QuorvelDesktopApp::shutDown(std::chrono::milliseconds bound) {
    if (!shutDown_) {
        shutDown_ = true;
        model_->stopDotenvScan();
        conversation_->close();
        // A keyring prompt or a provider's dialog still open would hold its service thread.
        SecretServiceKeychain::cancelPromptsInProcess();
        if (clipboard_)
            clipboard_->clearPendingNow();
        // The process may end without its destructors.
        windowContext_->settings().sync();
    }
    const bool pools = joinPools(bound);
    return pools && PamWorkers::runningInProcess() == 0;
}

bool QuorvelDesktopApp::joinPools(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const bool services = servicePool_->waitForDone(int(bound.count()));
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const bool scans = scanPool_->waitForDone(int(std::max(left, std::chrono::milliseconds(0)).count()));
    return services && scans;
}

void QuorvelDesktopApp::activate() {
    // Raising a minimised window leaves it minimised; restore it first, maximised if it was.
    if (window_->isMinimized())
        window_->setWindowState(window_->QWidget::windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace quorvel
