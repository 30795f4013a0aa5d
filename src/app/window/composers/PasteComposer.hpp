#pragma once

#include "app/widgets/Style.hpp"
#include "core/dotenv/DotenvPasteReview.hpp"

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quorvel {

class Delays;
class ElidedLabel;
class WindowContext;
struct ComposerState;
class SymbolView;

// Pasted dotenv lines, reviewed once typing pauses: a summary, the first invalid lines with their messages,
// and "Save" for the valid ones. After a successful save the editor keeps only the lines that were not
// saved.
class PasteComposer : public QWidget {
    Q_OBJECT

public:
    // The pause after the last edit that the review waits for: a review reads every line, too much for each
    // keystroke in a long paste.
    static constexpr std::chrono::milliseconds reviewPause{150};

    PasteComposer(WindowContext& window, ComposerState& state, Delays& delays, QWidget* parent = nullptr);
    ~PasteComposer() override;

    void render();
    void save();
    void restyle();
    // The review the composer shows now; older than the text while a review waits for the pause.
    const DotenvPasteReview& review() const { return review_; }

private:
    void readEditor();
    bool isReviewCurrent() const;
    // Reviews the text and scope of the window's state, unless the review already is of them.
    void reviewCurrentText();
    // Reviews once no edit has come for reviewPause; each edit starts the wait again.
    void scheduleReview();

    WindowContext& window_;
    ComposerState& composer_;
    Delays& delays_;
    style::ThemedStyles styles_;
    QPlainTextEdit* editor_ = nullptr;
    QPushButton* save_ = nullptr;
    SymbolView* summaryIcon_ = nullptr;
    QLabel* summary_ = nullptr;
    QWidget* diagnostics_ = nullptr;
    std::vector<ElidedLabel*> diagnosticRows_;

    // The text last written to or read from the editor, and what the review was made of. The review is a
    // function of the text, the scope and the vault with its tracked file, so it is made again only when they
    // change.
    std::string shown_;
    std::string reviewedText_;
    std::string reviewedScope_;
    std::string reviewedVault_;
    bool reviewed_ = false;
    DotenvPasteReview review_;
    // Counts the scheduled reviews: only the latest runs.
    std::uint64_t scheduled_ = 0;
    bool reviewPending_ = false;
};

} // namespace quorvel
