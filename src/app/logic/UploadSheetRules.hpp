#pragma once

#include "app/logic/DotenvScanState.hpp"
#include "app/logic/UploadChoices.hpp"
#include "core/dotenv/DotenvScanProgress.hpp"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// "Upload" is enabled: a name and a folder, no scan running, and either nothing found or something ticked.
bool canUpload(std::string_view name, std::string_view path, const DotenvScanState& scanState,
               const std::vector<UploadVariableChoice>& choices, const std::set<std::string>& selection);

// The status beside "Detected dotenv files".
std::string scanStatusText(const DotenvScanState& scanState, const std::vector<UploadVariableChoice>& choices,
                           const std::set<std::string>& selection);

// "<visited> checked · <found> found · <skipped> skipped".
std::string progressLine(const DotenvScanProgress& progress);

// Which of the three panels the detected section shows.
enum class DetectedPanel { scanning, statePanel, results };
DetectedPanel detectedPanel(const DotenvScanState& scanState, bool hasChoices);

struct PanelTexts {
    std::string title;
    std::string message;
    bool operator==(const PanelTexts&) const = default;
};
// The state panel's texts; a running scan shows the scanning panel instead and has none.
PanelTexts statePanelTexts(const DotenvScanState& scanState);

} // namespace quorvel
