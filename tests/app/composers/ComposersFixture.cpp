/*
 * Builds the window that the composer tests drive: it seeds the store with the alpha and beta
 * vaults, opens the main window through the scripted prompt at a fixed size and waits until it is
 * unlocked with no operation running. Small helpers then look widgets up by object name, set the
 * paste editor's text and let events settle, and add a tracked vault through a separate
 * VaultService on the same store before reloading the model so the window shows it.
 */
#include "ComposersFixture.hpp"

#include "core/service/VaultService.hpp"

#include <QPlainTextEdit>

namespace quorvel::testing {

ComposersFixture::ComposersFixture() {
    seeded = seed();
    unlocked();
    // Shown as the program shows it: it loads, unlocks through the scripted prompt and syncs its editor.
    open();
    window->resize(1280, 820);
    // Opening starts an unlock and a load that finish later, so both conditions are awaited before
    // any test runs.
    EXPECT_TRUE(settleUntil([&] { return window->windowState().isUnlocked && !model->isWorking(); }));
}

void ComposersFixture::waitIdle() {
    settleUntil([&] { return !model->isWorking(); });
}

bool ComposersFixture::enabled(const char* name) {
    auto* widget = find<QWidget>(name);
    return widget != nullptr && widget->isEnabled();
}

bool ComposersFixture::shown(const char* name) {
    auto* widget = find<QWidget>(name);
    return widget != nullptr && widget->isVisibleTo(window.get());
}

void ComposersFixture::paste(const QString& text) {
    auto* editor = find<QPlainTextEdit>("pasteEditor");
    ASSERT_NE(editor, nullptr);
    editor->setPlainText(text);
    settle();
}

Uuid ComposersFixture::addTrackedVault() {
    std::filesystem::create_directories(dir / "tracked");
    Uuid id;
    {
        // A second service on the same store writes the vault; the window's model sees it only
        // after the reload below. The scope ends it before that reload.
        VaultService service(store, std::make_shared<ScriptedAuthenticator>());
        service.unlock("seed", ApprovalCapability::readSecrets);
        id = service.upsertVault("tracked", (dir / "tracked").string(), std::string(".env")).id;
    }
    await(model->reload("Reloaded"));
    settle();
    return id;
}

void ComposersFixture::enterEditMode() {
    click("addVariablesPromptButton");
}

} // namespace quorvel::testing
