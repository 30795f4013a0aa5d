#pragma once

#include "app/logic/SearchFocusRequest.hpp"
#include "core/model/DetectedDotenvFile.hpp"
#include "core/model/EnvVault.hpp"
#include "core/support/Uuid.hpp"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The mode of the add-variable bar; its segments are titled by the raw values, in this order.
enum class AddVariableMode { single, paste };

inline constexpr std::array<AddVariableMode, 2> allAddVariableModes{AddVariableMode::single,
                                                                    AddVariableMode::paste};

constexpr std::string_view rawValue(AddVariableMode mode) {
    return mode == AddVariableMode::single ? "Single Key" : "Paste .env";
}

// Exact texts only.
constexpr std::optional<AddVariableMode> addVariableModeFromRawValue(std::string_view raw) {
    if (raw == rawValue(AddVariableMode::single))
        return AddVariableMode::single;
    if (raw == rawValue(AddVariableMode::paste))
        return AddVariableMode::paste;
    return std::nullopt;
}

// Whether the program is in front; the window reloads from the keyring after it comes back.
enum class ScenePhase { active, inactive, background };

// The add-variable bar and the edit box: what is typed into them, and whether edit mode shows them.
struct ComposerState {
    std::string newKey;
    std::string newValue;
    std::string newScope = "project";
    AddVariableMode addVariableMode = AddVariableMode::single;
    std::string pastedDotenvText;

    std::string editKey;
    std::string editValue;
    std::string editScope;
    // The variable the edit fields were last filled from, and which fields the user has changed since: a
    // new state leaves those as typed.
    std::optional<Uuid> editVariableID;
    struct EditedFields {
        bool key = false;
        bool value = false;
        bool scope = false;
    } editEdited;
    // Edit mode: the add-variable bar and the edit box are shown.
    bool showEditControls = false;
};

// The sidebar's searches and the variable filter.
struct SearchState {
    // Mirrors the window's FocusState.
    std::optional<SearchFocusField> focusedSearchField;
    std::string vaultSearchText;
    std::string variableSearchText;
    std::string allVariableSearchText;
    std::string allVariableIncludeVaultsText;
    std::string allVariableExcludeVaultsText;
    bool isAllVariableSearchPresented = false;
};

// Which sheet is open, and the values it shows.
struct SheetsState {
    // Mirrors the stored setting; written through MainWindow::setHasSeenWelcomeTutorial.
    bool hasSeenWelcomeTutorial = false;
    bool showTutorial = false;

    std::set<Uuid> selectedExportVariableIDs;
    bool showExportPicker = false;
    bool showNewProjectCreator = false;
    bool showExistingProjectUpload = false;
    std::string newProjectName;
    std::string newProjectParentPath;
    std::string existingProjectName;
    std::string existingProjectPath;
    // The upload sheet shows the files of the model's completed scan, which holds them: set when a scan
    // completes while the sheet is open, cleared when the sheet is prepared or a new scan is asked for.
    bool showsDetectedUploadFiles = false;
    // Upload choice ids: the file's path, "::" and the variable's id.
    std::set<std::string> selectedUploadVariableIDs;
};

// What a confirmation asks about: the id and the name it shows, never the record with its values.
struct PendingVault {
    Uuid id;
    std::string name;
    bool operator==(const PendingVault&) const = default;
};
struct PendingVariable {
    Uuid id;
    std::string key;
    bool operator==(const PendingVariable&) const = default;
};

// The vault and variable confirmations that are open.
struct ConfirmationsState {
    std::optional<PendingVault> vaultToRename;
    std::string vaultRenameName;
    std::optional<PendingVault> vaultToDelete;
    std::optional<PendingVariable> variablePendingDelete;
};

// The markers under the pointer and after a copy.
struct HoverState {
    std::optional<Uuid> hoveredVariableID;
    std::optional<std::string> hoveredDetailRow;
    std::optional<Uuid> copiedVariableValueID;
    std::optional<std::string> copiedDetailRow;
};

// The inspector column: shown, or folded into its strip.
struct InspectorState {
    bool showInspector = true;
};

// Everything the main window keeps for as long as it is open, with its initial values, one slice per flow;
// each piece of the window is handed its own slice. The view model holds what outlives the window; the
// window writes back to it only the vault and variable selection, the importer flag and the dismissal of an
// error.
struct WindowState {
    ScenePhase scenePhase = ScenePhase::active;
    // Goes from false to true once, at the first successful unlock, and never back.
    bool isUnlocked = false;
    bool isUnlocking = false;
    // The program went to the background while the window was unlocked.
    bool shouldReloadAfterActivation = false;

    ComposerState composer;
    SearchState search;
    SheetsState sheets;
    ConfirmationsState confirmations;
    HoverState hover;
    InspectorState inspector;
};

} // namespace quorvel
