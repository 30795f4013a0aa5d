// Values longer than a line edit holds by default (32,767 characters): certificate bundles, key sets,
// service-account files. Pasted into each field that takes a value, they are stored whole, in the vault
// and in its tracked file.
#include "ComposersFixture.hpp"
#include "core/dotenv/DotenvCodec.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>

namespace quorvel::testing {
namespace {

// Base64 text of that many characters, as a certificate or a key set is pasted.
std::string base64Text(std::size_t size) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        text.push_back(alphabet[(i * 7 + i / 64) % alphabet.size()]);
    return text;
}

class LongValues : public ComposersFixture {
protected:
    ~LongValues() override { QGuiApplication::clipboard()->clear(); }

    // Ctrl+A, then Ctrl+V of `text` from the clipboard, as a person pastes it.
    void pasteInto(QWidget& control, const std::string& text) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        control.setFocus();
        QTest::keyClick(&control, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&control, Qt::Key_V, Qt::ControlModifier);
        settle();
    }

    void expectStoredWhole(const Uuid& vaultID, const std::string& key, const std::string& value) {
        const EnvVariable* stored = variableNamed(vault(vaultID), key);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->value.size(), value.size());
        EXPECT_TRUE(stored->value == value);
        // The tracked file, as any dotenv reader reads it back.
        const std::vector<EnvVariable> inFile = DotenvCodec::parse(readFile(trackedFile()), "project");
        const auto line =
            std::find_if(inFile.begin(), inFile.end(), [&](const auto& v) { return v.key == key; });
        ASSERT_NE(line, inFile.end()) << "the tracked file";
        EXPECT_EQ(line->value.size(), value.size());
        EXPECT_TRUE(line->value == value);
    }
};

TEST_F(LongValues, EveryValueFieldStoresThemWhole) {
    const Uuid tracked = addTrackedVault();
    model->setSelectedVaultID(tracked);
    settle();
    enterEditMode();
    for (const std::size_t size : {std::size_t{32767}, std::size_t{32768}, std::size_t{65536}}) {
        SCOPED_TRACE(size);
        const std::string value = base64Text(size);

        setText("newKeyField", "SINGLE_KEY");
        pasteInto(*find<QLineEdit>("newValueField"), value);
        EXPECT_EQ(find<QLineEdit>("newValueField")->text().size(), qsizetype(size));
        click("saveSingleButton");
        waitIdle();
        ASSERT_FALSE(model->errorMessage().has_value()) << *model->errorMessage();
        expectStoredWhole(tracked, "SINGLE_KEY", value);

        // The edit box, open in edit mode, over the variable the save selected.
        pasteInto(*find<QLineEdit>("editValueField"), value + "-edited");
        click("saveEditButton");
        waitIdle();
        ASSERT_FALSE(model->errorMessage().has_value()) << *model->errorMessage();
        expectStoredWhole(tracked, "SINGLE_KEY", value + "-edited");
        EXPECT_EQ(find<QLineEdit>("editValueField")->text().size(), qsizetype(size + 7));

        click("pasteModeSegment");
        pasteInto(*find<QPlainTextEdit>("pasteEditor"), "PASTED_KEY=" + value);
        click("savePasteButton");
        waitIdle();
        ASSERT_FALSE(model->errorMessage().has_value()) << *model->errorMessage();
        expectStoredWhole(tracked, "PASTED_KEY", value);
        click("singleModeSegment");
    }
}

} // namespace
} // namespace quorvel::testing
