// The window under an accessibility client: the real AT-SPI bridge of the xcb platform on a private Xvfb
// and accessibility bus (with-accessibility-bus.sh), with the whole tree read in process on every turn of
// the event loop and, at the same time, over D-Bus by a separate client (poll-accessible-tree.py), while
// windows unlock, switch vaults, filter, restyle and close. The offscreen platform has no bridge, so there
// accessibility never turns on and none of the bridge's bookkeeping runs.
#include "app/support/XvfbServer.hpp"
#include "app/window/WindowTestSupport.hpp"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace quorvel::testing {
namespace {

const std::vector<std::string> seededValues = {"alpha-secret-1", "alpha-secret-2", "beta-secret-1"};
constexpr int unlockCycles = 20;

// Every text the tree gives, read as a screen reader reads it: each node's texts, role and state, its
// children, and for a table every cell; uniqueId() goes through the bridge's cache as a client's path does.
class TreeReader {
public:
    void read(QAccessibleInterface* node, int depth = 0) {
        if (node == nullptr || !node->isValid() || depth > 64)
            return;
        ++nodes;
        (void)QAccessible::uniqueId(node);
        (void)node->role();
        (void)node->state();
        for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value,
                                       QAccessible::Help, QAccessible::Accelerator})
            keep(node->text(kind));
        if (QAccessibleTextInterface* text = node->textInterface())
            keep(text->text(0, text->characterCount()));
        if (QAccessibleTableInterface* table = node->tableInterface()) {
            for (int row = 0; row < table->rowCount(); ++row)
                for (int column = 0; column < table->columnCount(); ++column)
                    read(table->cellAt(row, column), depth + 1);
            for (QAccessibleInterface* cell : table->selectedCells())
                read(cell, depth + 1);
        }
        (void)node->parent();
        const int count = node->childCount();
        for (int i = 0; i < count; ++i)
            read(node->child(i), depth + 1);
    }

    // The tree from the application down, then every widget by itself, hidden ones included, as a client
    // that kept a reference to one would ask it.
    void readApplication() {
        read(QAccessible::queryAccessibleInterface(qApp));
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QWidget* widget : top->findChildren<QWidget*>())
                read(QAccessible::queryAccessibleInterface(widget), 64);
    }

    int nodes = 0;
    std::vector<QString> texts;

private:
    void keep(const QString& text) {
        if (!text.isEmpty())
            texts.push_back(text);
    }
};

void expectNoValueIn(const std::vector<QString>& texts, const char* where) {
    for (const QString& text : texts)
        for (const std::string& value : seededValues)
            EXPECT_FALSE(text.contains(QString::fromStdString(value)))
                << "a value is readable " << where << ": " << text.toStdString();
}

class AccessibilityTest : public WindowFixture {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<XvfbServer>();
        server_->useForQt();
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }

    static void TearDownTestSuite() {
        application_.reset();
        server_.reset();
    }

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the accessibility bus: run through with-accessibility-bus.sh";
        ASSERT_TRUE(spinUntil([] { return QAccessible::isActive(); }, std::chrono::seconds(20)))
            << "the AT-SPI bridge did not come up";
        ids = seed();
    }

    void TearDown() override {
        if (client_.state() != QProcess::NotRunning) {
            client_.kill();
            client_.waitForFinished(5000);
        }
    }

    void startClient() {
        client_.start(QStringLiteral(QUORVEL_ACCESSIBILITY_CLIENT), {});
        ASSERT_TRUE(client_.waitForStarted(5000));
    }

    // Waits until the client has begun and finished a whole walk of the tree as it is now. The bound is
    // only there to end a hung run: on a loaded machine, under the sanitizers, one walk can take a minute.
    bool waitForTwoClientPasses() {
        const int seen = clientPasses();
        return spinUntil([&] { return clientPasses() >= seen + 2; }, std::chrono::seconds(300));
    }

    // Ends the client and gives back what it read: the node count, then its texts.
    QStringList stopClient() {
        client_.closeWriteChannel();
        // The loop keeps answering the client's calls until it is done.
        EXPECT_TRUE(
            spinUntil([this] { return client_.state() == QProcess::NotRunning; }, std::chrono::seconds(300)));
        EXPECT_EQ(client_.exitCode(), 0) << client_.readAllStandardError().toStdString();
        clientOutput_ += client_.readAllStandardOutput();
        QStringList lines = QString::fromUtf8(clientOutput_).split('\n', Qt::SkipEmptyParts);
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString& line) { return line.startsWith("pass "); }),
                    lines.end());
        return lines;
    }

    // Runs the loop until `done`, reading the whole tree on every turn of it, as a polling client would
    // between any two events.
    bool readWhile(const std::function<bool()>& done) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this] { reader.readApplication(); });
        poll.start(0);
        return spinUntil(done);
    }

    void readFor(int turns) {
        int left = turns;
        readWhile([&] { return --left <= 0; });
    }

    Seeded ids{};
    TreeReader reader;

private:
    static inline int argc_ = 1;
    static inline char appName_[] = "accessibility_tests";
    static inline char* argv_[] = {appName_, nullptr};
    static inline std::unique_ptr<XvfbServer> server_;
    static inline std::unique_ptr<QApplication> application_;

    int clientPasses() {
        clientOutput_ += client_.readAllStandardOutput();
        return int(clientOutput_.count("pass "));
    }

    QProcess client_;
    QByteArray clientOutput_;
};

TEST_F(AccessibilityTest, WindowsUnlockSwitchVaultsAndCloseWhileTheTreeIsReadAndNoValueIsEverReadable) {
    startClient();
    for (int cycle = 0; cycle < unlockCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        window.reset();
        open();
        ASSERT_TRUE(readWhile([this] { return window->windowState().isUnlocked; })) << "no unlock";
        readFor(5);
        for (const Uuid& vault : {ids.beta, ids.alpha, ids.beta}) {
            model->setSelectedVaultID(vault);
            readFor(5);
        }
        // A filter that keeps no row, then every row again.
        auto* filter = window->findChild<QLineEdit*>("variableFilterField");
        ASSERT_NE(filter, nullptr);
        filter->setText("NO_SUCH_KEY");
        readFor(3);
        filter->clear();
        readFor(3);
        // No vault: the project notice stands in; a new appearance builds it again.
        model->setSelectedVaultID(std::nullopt);
        readFor(3);
        QApplication::setPalette(QApplication::palette());
        QEvent paletteChange(QEvent::ApplicationPaletteChange);
        QApplication::sendEvent(window.get(), &paletteChange);
        readFor(5);
        model->setSelectedVaultID(ids.alpha);
        readFor(3);
    }
    // One window stays while the client reads it whole.
    model->setSelectedVaultID(ids.alpha);
    ASSERT_TRUE(waitForTwoClientPasses()) << "the client did not finish a walk";
    window.reset();
    readFor(5);

    EXPECT_GT(reader.nodes, 0);
    expectNoValueIn(reader.texts, "in process");
    const QStringList read = stopClient();
    ASSERT_FALSE(read.isEmpty());
    EXPECT_GT(read.front().toInt(), 0) << "the client read no node";
    // A focusable element met without a name in any walk is announced by its kind alone.
    std::vector<QString> clientTexts;
    for (auto line = read.begin() + 1; line != read.end(); ++line) {
        if (line->startsWith("unnamed: "))
            ADD_FAILURE() << "over AT-SPI, no name for a focusable " << line->mid(9).toStdString();
        else
            clientTexts.push_back(*line);
    }
    expectNoValueIn(clientTexts, "over AT-SPI");
    // The client read the window itself, not only the registry.
    EXPECT_TRUE(std::count(clientTexts.begin(), clientTexts.end(), QStringLiteral("API_KEY")) == 1);
}

} // namespace
} // namespace quorvel::testing
