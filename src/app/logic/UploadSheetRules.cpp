/*
 * Derives the upload sheet's state from the scan state, the choices and the selection: whether
 * Upload is enabled, the status and progress texts, which panel to show, and that panel's texts.
 * The scan state is a variant over Idle, Scanning, Completed, Failed and Cancelled. Scanning is
 * checked first for the status text and the panel choice.
 */
#include "app/logic/UploadSheetRules.hpp"

#include "app/logic/Separators.hpp"
#include "core/support/Text.hpp"

namespace quorvel {

namespace {

bool isScanning(const DotenvScanState& state) {
    return std::holds_alternative<scanstate::Scanning>(state);
}

} // namespace

bool canUpload(std::string_view name, std::string_view path, const DotenvScanState& scanState,
               const std::vector<UploadVariableChoice>& choices, const std::set<std::string>& selection) {
    // Upload needs a non-blank name and path and no running scan. An empty choice list still
    // allows it, which matches the Completed panel's text that Upload creates a vault anyway. With
    // choices present, at least one must be ticked.
    if (text::isBlank(name))
        return false;
    if (text::isBlank(path))
        return false;
    if (isScanning(scanState))
        return false;
    if (choices.empty())
        return true;
    return selectedCount(choices, selection) >= 1;
}

std::string scanStatusText(const DotenvScanState& scanState, const std::vector<UploadVariableChoice>& choices,
                           const std::set<std::string>& selection) {
    if (const auto* scanning = std::get_if<scanstate::Scanning>(&scanState))
        return std::to_string(scanning->progress.detectedFileCount) + " found";
    if (std::holds_alternative<scanstate::Failed>(scanState))
        return "Scan failed";
    if (std::holds_alternative<scanstate::Cancelled>(scanState))
        return "Scan cancelled";
    // Only Idle and Completed are left here. Idle means no scan has run, and Completed means the
    // scan found no variables.
    if (choices.empty())
        return std::holds_alternative<scanstate::Idle>(scanState) ? "Not scanned" : "No variables";
    // For example "3 of 12 selected".
    return std::to_string(selectedCount(choices, selection)) + " of " + std::to_string(choices.size()) +
           " selected";
}

std::string progressLine(const DotenvScanProgress& progress) {
    // For example "120 checked · 4 found · 2 skipped".
    std::string line = std::to_string(progress.visitedItemCount) + " checked";
    line += middleDotSeparator;
    line += std::to_string(progress.detectedFileCount) + " found";
    line += middleDotSeparator;
    line += std::to_string(progress.skippedItemCount) + " skipped";
    return line;
}

DetectedPanel detectedPanel(const DotenvScanState& scanState, bool hasChoices) {
    if (isScanning(scanState))
        return DetectedPanel::scanning;
    return hasChoices ? DetectedPanel::results : DetectedPanel::statePanel;
}

PanelTexts statePanelTexts(const DotenvScanState& scanState) {
    struct Visitor {
        PanelTexts operator()(const scanstate::Idle&) const {
            return {"Approve and scan a folder.",
                    "Choose a folder or press Scan to review variables before import."};
        }
        PanelTexts operator()(const scanstate::Completed&) const {
            return {"No .env or .env.local variables found.",
                    "Upload will still create a vault for this folder."};
        }
        PanelTexts operator()(const scanstate::Failed&) const {
            return {"Scan failed.", "Adjust the folder path or choose a different directory."};
        }
        PanelTexts operator()(const scanstate::Cancelled&) const {
            return {"Scan cancelled.", "Press Scan to start again."};
        }
        // While scanning, the scanning panel is shown instead, so these texts are empty.
        // std::visit still needs this case so that every alternative is handled.
        PanelTexts operator()(const scanstate::Scanning&) const { return {}; }
    };
    return std::visit(Visitor{}, scanState);
}

} // namespace quorvel
