#include "app/window/composers/PasteComposer.hpp"

#include "app/clipboard/PrimarySelectionGuard.hpp"
#include "app/theme/SymbolView.hpp"
#include "app/viewmodel/AppModel.hpp"
#include "app/viewmodel/GuiContinuation.hpp"
#include "app/widgets/ElidedLabel.hpp"
#include "app/widgets/ParentOwned.hpp"
#include "app/widgets/QtText.hpp"
#include "app/widgets/SheetChrome.hpp"
#include "app/window/Delays.hpp"
#include "app/window/WindowContext.hpp"
#include "app/window/WindowState.hpp"
#include "app/window/composers/ComposerRules.hpp"
#include "core/support/Text.hpp"
#include "core/support/WipedString.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int shownDiagnosticRows = 4; // three diagnostics and the "more" line
// A diagnostic states the rule a line breaks, which must be read whole: the longest fits in two lines at the
// narrowest composer. Only a message quoting a very long key is cut, after its third line.
constexpr int diagnosticLines = 3;

// The editor's text exactly as typed: Qt keeps blocks apart with U+2029, which stands for a line feed
// here. toPlainText() would also turn no-break spaces into spaces and change a pasted secret.
std::string editorText(const QPlainTextEdit& editor) {
    QString raw = editor.document()->toRawText();
    raw.replace(QChar(0x2029), QChar(u'\n'));
    return qtText::toStdString(raw);
}

// What the review's write check reads besides the text: the selected vault and where its tracked file lies.
std::string reviewedVaultOf(const AppModel& model) {
    const EnvVault* vault = model.selectedVault();
    if (vault == nullptr || !vault->dotenvFileName)
        return {};
    return vault->id.toString() + '\n' + vault->projectPath + '\n' + *vault->dotenvFileName;
}

} // namespace

PasteComposer::PasteComposer(WindowContext& window, ComposerState& state, Delays& delays, QWidget* parent)
    : QWidget(parent), window_(window), composer_(state), delays_(delays) {
    setObjectName("pastedDotenvComposer");
    auto* column = makeOwned<QVBoxLayout>(static_cast<QWidget*>(this));
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);

    auto* editorRow = addNestedLayout<QHBoxLayout>(column);
    editorRow->setSpacing(10);
    editor_ = makeOwned<QPlainTextEdit>(static_cast<QWidget*>(this));
    editor_->setObjectName("pasteEditor");
    editor_->setAccessibleName(tr("Dotenv lines"));
    editor_->setAccessibleDescription(
        tr("Paste or type KEY=value lines. Save stores the valid ones; the invalid lines stay here."));
    editor_->setFixedHeight(86);
    editor_->setFont(style::font(style::Font::body, QFont::Normal, true));
    editor_->setPlaceholderText(QStringLiteral("SERVICE_API_KEY=abc123...\nDATABASE_URL=postgres://..."));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setTabChangesFocus(true);
    PrimarySelectionGuard::protect(*editor_);
    styles_.sheet(editor_, [] {
        return QStringLiteral("QPlainTextEdit#pasteEditor { background: %1; border: 1px solid %2; "
                              "border-radius: 8px; padding: 6px; }")
            .arg(style::css(style::color(EnvColor::panel)),
                 style::css(style::color(EnvColor::separator, 0.65)));
    });
    editorRow->addWidget(editor_, 1, Qt::AlignTop);
    save_ = sheetChrome::prominentButton(this, tr("Save"), "key.fill");
    save_->setObjectName("savePasteButton");
    save_->setMinimumWidth(88);
    editorRow->addWidget(save_, 0, Qt::AlignTop);

    auto* summaryRow = addNestedLayout<QHBoxLayout>(column);
    summaryRow->setSpacing(8);
    summaryIcon_ =
        makeOwned<SymbolView>(static_cast<QWidget*>(this), "checkmark.circle", EnvColor::green, 14);
    summaryIcon_->setObjectName("pasteSummaryIcon");
    summaryRow->addWidget(summaryIcon_);
    summary_ = makeOwned<QLabel>(static_cast<QWidget*>(this));
    summary_->setObjectName("pasteSummaryLabel");
    summary_->setTextFormat(Qt::PlainText);
    summary_->setFont(style::font(style::Font::caption));
    sheetChrome::textColor(styles_, summary_, EnvColor::muted);
    summaryRow->addWidget(summary_);
    summaryRow->addStretch(1);

    diagnostics_ = makeOwned<QWidget>(static_cast<QWidget*>(this));
    diagnostics_->setObjectName("pasteDiagnostics");
    auto* diagnosticsLayout = makeOwned<QVBoxLayout>(diagnostics_);
    diagnosticsLayout->setContentsMargins(0, 0, 0, 0);
    diagnosticsLayout->setSpacing(3);
    for (int i = 0; i < shownDiagnosticRows; ++i) {
        auto* row = makeOwned<ElidedLabel>(diagnostics_, diagnosticLines, ElidedLabel::Elision::end);
        row->setObjectName(QStringLiteral("pasteDiagnosticRow%1").arg(i));
        row->setFont(style::font(style::Font::caption));
        diagnosticRows_.push_back(row);
        diagnosticsLayout->addWidget(row);
    }
    column->addWidget(diagnostics_);
    restyle();

    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        readEditor();
        scheduleReview();
        window_.requestRender();
    });
    connect(save_, &QPushButton::clicked, this, &PasteComposer::save);
}

PasteComposer::~PasteComposer() = default;

void PasteComposer::readEditor() {
    shown_ = editorText(*editor_);
    composer_.pastedDotenvText = shown_;
}

void PasteComposer::render() {
    const ComposerState& state = composer_;
    // Text the window put there, not typed, is shown reviewed at once, as is the first.
    bool reviewNow = !reviewed_;
    if (state.pastedDotenvText != shown_) {
        shown_ = state.pastedDotenvText;
        const QSignalBlocker blocker(editor_);
        // Also clears the undo history: saved secrets cannot be undone back into the editor.
        editor_->setPlainText(qtText::toQString(shown_));
        // setPlainText() puts the caret at the start; keys typed next belong after what is left.
        editor_->moveCursor(QTextCursor::End);
        reviewNow = true;
    }
    if (reviewNow)
        reviewCurrentText();
    else if (!reviewPending_ && !isReviewCurrent())
        scheduleReview(); // the scope or the vault changed
    const bool clean = review_.diagnostics.empty();
    summaryIcon_->setSymbol(clean ? "checkmark.circle" : "exclamationmark.triangle",
                            clean ? EnvColor::green : EnvColor::orange);
    const QString summary = qtText::toQString(composer::pasteSummary(
        review_, composer::pastedUpdateCount(review_, window_.model().selectedVault())));
    if (summary_->text() != summary)
        summary_->setText(summary);
    const QString title = qtText::toQString(composer::pasteSaveTitle(review_));
    if (save_->text() != title)
        save_->setText(title);
    // While the review waits, Save is offered for any text: the press reviews the text as it is then.
    const bool working = window_.model().isWorking();
    save_->setEnabled(reviewPending_ ? !working && !text::isBlank(state.pastedDotenvText)
                                     : composer::canSavePaste(review_, state.pastedDotenvText, working));

    const std::vector<std::string> rows = composer::diagnosticRows(review_);
    diagnostics_->setVisible(!rows.empty());
    for (std::size_t i = 0; i < diagnosticRows_.size(); ++i) {
        diagnosticRows_[i]->setVisible(i < rows.size());
        diagnosticRows_[i]->setText(i < rows.size() ? qtText::toQString(rows[i]) : QString());
    }
}

bool PasteComposer::isReviewCurrent() const {
    return reviewed_ && reviewedText_ == composer_.pastedDotenvText &&
           reviewedScope_ == composer::normalizedScope(composer_.newScope) &&
           reviewedVault_ == reviewedVaultOf(window_.model());
}

void PasteComposer::reviewCurrentText() {
    // Whatever waits is overtaken.
    ++scheduled_;
    reviewPending_ = false;
    if (isReviewCurrent())
        return;
    const ComposerState& state = composer_;
    review_ = window_.model().reviewPaste(state.pastedDotenvText, composer::normalizedScope(state.newScope));
    reviewedText_ = state.pastedDotenvText;
    reviewedScope_ = composer::normalizedScope(state.newScope);
    reviewedVault_ = reviewedVaultOf(window_.model());
    reviewed_ = true;
}

void PasteComposer::scheduleReview() {
    reviewPending_ = true;
    delays_.after(reviewPause, *this, [this, turn = ++scheduled_] {
        if (turn != scheduled_)
            return;
        reviewCurrentText();
        render();
    });
}

void PasteComposer::save() {
    const ComposerState& state = composer_;
    // Save may be disabled by the press; the keyboard on it stays in the composer rather than falling to
    // the next control in the window.
    if (save_->hasFocus())
        editor_->setFocus(Qt::OtherFocusReason);
    // A press can come before the render that follows the last keystroke: the variables and the remaining
    // lines must both come from the text as it is now, or an edited line would be saved with its old value
    // and then dropped from the editor.
    reviewCurrentText();
    if (!composer::canSavePaste(review_, state.pastedDotenvText, window_.model().isWorking())) {
        render(); // Save was offered before the review: it now shows why nothing was saved
        return;
    }
    std::vector<EnvVariable> variables = review_.variables();
    // The text may change while the save runs: what leaves when it lands is only the saved lines, found
    // again in the text as it is then. The text at the press is kept for that, wiped when it goes.
    std::vector<bool> leaving = composer::linesLeavingOnSave(state.pastedDotenvText, review_);
    QFuture<bool> saved = window_.model().importPastedDotenv(std::move(variables));
    onGuiThread(this, std::move(saved),
                [this, pressed = WipedString(std::string(state.pastedDotenvText)),
                 leaving = std::move(leaving)](bool ok) {
                    if (!ok)
                        return;
                    composer_.pastedDotenvText =
                        composer::remainingPastedText(pressed, leaving, composer_.pastedDotenvText);
                    window_.requestRender();
                });
}

void PasteComposer::restyle() {
    styles_.apply();
    sheetChrome::restyleProminent(save_);
    for (ElidedLabel* row : diagnosticRows_)
        row->setColor(style::color(EnvColor::orange));
}

} // namespace quorvel
