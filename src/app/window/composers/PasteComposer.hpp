#pragma once

#include "app/widgets/Style.hpp"
#include "core/dotenv/DotenvPasteReview.hpp"

#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quorvel {

class ElidedLabel;
class WindowContext;
struct ComposerState;
class SymbolView;

// Pasted dotenv lines, reviewed as they change: a live summary, the first invalid lines with their
// messages, and "Save" for the valid ones. After a successful save the editor keeps only the lines that
// were not saved.
class PasteComposer : public QWidget {
    Q_OBJECT

public:
    explicit PasteComposer(WindowContext& window, ComposerState& state, QWidget* parent = nullptr);
    ~PasteComposer() override;

    void render();
    void save();
    void restyle();
    // The review the composer shows now.
    const DotenvPasteReview& review() const { return review_; }

private:
    void readEditor();
    // Reviews the text and scope of the window's state, unless the review already is of them.
    void reviewCurrentText();

    WindowContext& window_;
    ComposerState& composer_;
    style::ThemedStyles styles_;
    QPlainTextEdit* editor_ = nullptr;
    QPushButton* save_ = nullptr;
    SymbolView* summaryIcon_ = nullptr;
    QLabel* summary_ = nullptr;
    QWidget* diagnostics_ = nullptr;
    std::vector<ElidedLabel*> diagnosticRows_;

    // The text last written to or read from the editor, and what the review was made of. The review is a
    // pure function of the text, the scope and the vault's keys, so it is made again only when they change.
    std::string shown_;
    std::string reviewedText_;
    std::string reviewedScope_;
    bool reviewed_ = false;
    DotenvPasteReview review_;
};

} // namespace quorvel
