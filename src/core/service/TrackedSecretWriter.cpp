/*
 * Keeps an AppState's secret records, one vault's variables and the project uses of one dotenv
 * file in step, through three maps built once at construction: records by id, and uses and
 * variables by NFC key. writeSecret and placeByKey look entries up in these maps, then replace in
 * place or append and record the new index. The stored indices stay right only while the state's
 * lists change through this writer alone.
 */
#include "core/service/TrackedSecretWriter.hpp"

#include "core/dotenv/DotenvCodec.hpp"
#include "core/support/Sha256.hpp"
#include "core/support/Text.hpp"

namespace quorvel {

TrackedSecretWriter::TrackedSecretWriter(AppState& state, std::size_t vaultIndex,
                                         const std::optional<std::string>& dotenvFileName)
    : state_(state), vaultIndex_(vaultIndex),
      fileName_(dotenvFileName.value_or(
          state.vaults[vaultIndex].dotenvFileName.value_or(std::string(DotenvCodec::projectFileName)))) {
    for (std::size_t i = 0; i < state_.secrets.size(); ++i)
        secretByID_.emplace(state_.secrets[i].id, i);
    const EnvVault& vault = state_.vaults[vaultIndex_];
    for (std::size_t i = 0; i < state_.projectSecretUses.size(); ++i) {
        const auto& use = state_.projectSecretUses[i];
        if (text::canonicallyEqual(use.projectPath, vault.projectPath) &&
            text::canonicallyEqual(use.dotenvFileName, fileName_))
            useByKey_.emplace(text::toNfc(use.key), i); // the first use of a key wins
    }
    // For a key held twice, emplace keeps the first index, so placeByKey replaces that first
    // variable.
    for (std::size_t i = 0; i < vault.variables.size(); ++i)
        variableByKey_.emplace(text::toNfc(vault.variables[i].key), i);
}

const EnvVariable& TrackedSecretWriter::writeSecret(const EnvVariable& variable,
                                                    const std::optional<std::string>& source, Date now) {
    SecretRecord record{
        variable.id, variable.key,      variable.value, variable.scope, sha256Hex(variable.value),
        source,      variable.updatedAt};
    if (const auto it = secretByID_.find(variable.id); it != secretByID_.end()) {
        state_.secrets[it->second] = std::move(record);
    } else {
        // The index is taken before push_back, so it names the record about to be appended.
        secretByID_.emplace(variable.id, state_.secrets.size());
        state_.secrets.push_back(std::move(record));
    }

    // NFC keys let two spellings of one key that differ only in Unicode normalization share one
    // use.
    const std::string key = text::toNfc(variable.key);
    if (const auto it = useByKey_.find(key); it != useByKey_.end()) {
        auto& use = state_.projectSecretUses[it->second];
        use.secretID = variable.id;
        use.lastSeenAt = now;
    } else {
        useByKey_.emplace(key, state_.projectSecretUses.size());
        // A new use is first and last seen now, and keeps the key as passed rather than its NFC
        // form.
        state_.projectSecretUses.push_back({Uuid::random(), state_.vaults[vaultIndex_].projectPath, fileName_,
                                            variable.key, variable.id, now, now});
    }
    // Returns its argument, so the call can feed placeByKey directly.
    return variable;
}

void TrackedSecretWriter::placeByKey(const EnvVariable& variable) {
    auto& variables = state_.vaults[vaultIndex_].variables;
    const std::string key = text::toNfc(variable.key);
    if (const auto it = variableByKey_.find(key); it != variableByKey_.end()) {
        variables[it->second] = variable;
    } else {
        variableByKey_.emplace(key, variables.size());
        variables.push_back(variable);
    }
}

} // namespace quorvel
