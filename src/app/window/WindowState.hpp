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

// Everything the main window keeps for as long as it is open, with its initial values. The view model
// holds what outlives the window; the window writes back to it only the vault and variable selection, the
// importer flag and the dismissal of an error. Pieces installed into the window read and write this state
// through MainWindow::windowState() and then ask for a render.
struct WindowState {
    ScenePhase scenePhase = ScenePhase::active;
    // Mirrors the stored setting; written through MainWindow::setHasSeenWelcomeTutorial.
    bool hasSeenWelcomeTutorial = false;
    // Mirrors the window's FocusState.
    std::optional<SearchFocusField> focusedSearchField;

    std::string newKey;
    std::string newValue;
    std::string newScope = "project";
    AddVariableMode addVariableMode = AddVariableMode::single;
    std::string pastedDotenvText;

    std::optional<Uuid> hoveredVariableID;
    std::optional<std::string> hoveredDetailRow;
    std::optional<Uuid> copiedVariableValueID;
    std::optional<std::string> copiedDetailRow;

    std::string editKey;
    std::string editValue;
    std::string editScope;

    // Goes from false to true once, at the first successful unlock, and never back.
    bool isUnlocked = false;
    bool isUnlocking = false;
    bool showInspector = true;
    // Edit mode: the add-variable bar and the edit box are shown.
    bool showEditControls = false;
    bool showTutorial = false;

    std::string vaultSearchText;
    std::string variableSearchText;
    std::string allVariableSearchText;
    std::string allVariableIncludeVaultsText;
    std::string allVariableExcludeVaultsText;
    bool isAllVariableSearchPresented = false;

    std::set<Uuid> selectedExportVariableIDs;
    bool showExportPicker = false;
    bool showNewProjectCreator = false;
    bool showExistingProjectUpload = false;
    std::string newProjectName;
    std::string newProjectParentPath;
    std::string existingProjectName;
    std::string existingProjectPath;
    std::vector<DetectedDotenvFile> detectedUploadFiles;
    // Upload choice ids: the file's path, "::" and the variable's id.
    std::set<std::string> selectedUploadVariableIDs;

    std::optional<EnvVault> vaultToRename;
    std::string vaultRenameName;
    std::optional<EnvVault> vaultToDelete;
    std::optional<EnvVariable> variablePendingDelete;
    // The program went to the background while the window was unlocked.
    bool shouldReloadAfterActivation = false;
};

} // namespace quorvel
