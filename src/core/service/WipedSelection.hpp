#pragma once

#include "core/model/EnvVariable.hpp"
#include "core/support/WipedString.hpp"

#include <vector>

namespace quorvel {

// A selection of variables whose values are wiped when it goes.
struct WipedSelection {
    std::vector<EnvVariable> variables;
    explicit WipedSelection(std::vector<EnvVariable> selected) : variables(std::move(selected)) {}
    WipedSelection(const WipedSelection&) = delete;
    WipedSelection& operator=(const WipedSelection&) = delete;
    ~WipedSelection() {
        for (auto& variable : variables)
            wipe(variable.value);
    }
};

} // namespace quorvel
